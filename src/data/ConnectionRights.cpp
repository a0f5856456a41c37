/*
 * Asks the server in one query whether the login is a superuser or may act as the owner of schema
 * varnel, and turns that answer into a warning text for the user.
 */
#include "data/ConnectionRights.h"

#include "data/Sql.h"

#include <QSqlQuery>
#include <QVariant>

Result<ConnectionRights> ReadConnectionRights(QSqlDatabase db)
{
    QSqlQuery q(db);
    // MEMBER, not USAGE: a role that may SET ROLE to the owner has the
    // owner's rights whenever it asks for them.
    if (!q.exec(QStringLiteral("SELECT current_setting('is_superuser') = 'on', "
                               "coalesce((SELECT pg_has_role(session_user, n.nspowner, 'MEMBER') "
                               "FROM pg_catalog.pg_namespace n WHERE n.nspname = 'varnel'), false)"))
        || !q.next())
        return SqlError(q.lastError());
    // Superuser is tested first, so it is the right reported when both columns are true.
    if (q.value(0).toBool())
        return ConnectionRights::Superuser;
    // The coalesce makes the second column false rather than NULL when no schema named varnel
    // exists, so a missing schema reads as Ordinary.
    return q.value(1).toBool() ? ConnectionRights::SchemaOwner : ConnectionRights::Ordinary;
}

QString ExcessRightsWarning(ConnectionRights rights, const QString& role)
{
    switch (rights) {
    case ConnectionRights::Superuser:
        return QStringLiteral("Atenção: conectado como superusuário (%1); use um usuário de varnel_usuarios "
                              "(veja o README).")
            .arg(role);
    case ConnectionRights::SchemaOwner:
        return QStringLiteral("Atenção: conectado como dono do esquema (%1); use um usuário de varnel_usuarios "
                              "(veja o README).")
            .arg(role);
    case ConnectionRights::Ordinary:
        break;
    }
    // An ordinary connection gets an empty string, so a caller can test isEmpty and show nothing.
    return {};
}
