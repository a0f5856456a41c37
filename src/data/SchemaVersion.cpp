/*
 * Compares the version stored in varnel.versao_esquema with VARNEL_SCHEMA_VERSION, which the build
 * supplies. CheckSchemaVersion uses this to refuse an older database with a Portuguese message
 * naming the migration script, while an equal or newer version passes.
 */
#include "data/SchemaVersion.h"

#include "data/Sql.h"

#include <QSqlQuery>

#ifndef VARNEL_SCHEMA_VERSION
#error "VARNEL_SCHEMA_VERSION comes from the build (the last script of db/migrations)"
#endif

int RequiredSchemaVersion()
{
    return VARNEL_SCHEMA_VERSION;
}

Result<int> ReadSchemaVersion(QSqlDatabase db)
{
    QSqlQuery q(db);
    // Whether the table exists is asked first: a failed statement would
    // spoil a transaction the caller may have open.
    if (!q.exec(QStringLiteral("SELECT to_regclass('varnel.versao_esquema') IS NOT NULL")) || !q.next())
        return SqlError(q.lastError());
    if (!q.value(0).toBool())
        return 0;
    if (!q.exec(QStringLiteral("SELECT \"VERSAO\" FROM varnel.versao_esquema")))
        return SqlError(q.lastError());
    // An existing but empty table reads as 0, the same as a missing table.
    return q.next() ? q.value(0).toInt() : 0;
}

Status CheckSchemaVersion(QSqlDatabase db)
{
    const Result<int> version = ReadSchemaVersion(db);
    if (!version)
        return version.error();
    // Only an older schema fails. For example, a database at 7 with a build at 9 gives
    // SchemaOutdated.
    if (*version >= RequiredSchemaVersion())
        return {};
    return Error {
        QStringLiteral("O banco de dados está na versão %1 do esquema, e esta versão do Varnel precisa da versão %2. "
                       "Atualize o banco com scripts/migrate.sh (veja o README, \"Atualizar o banco\").")
            .arg(*version)
            .arg(RequiredSchemaVersion()),
        {},
        ErrorKind::SchemaOutdated,
    };
}
