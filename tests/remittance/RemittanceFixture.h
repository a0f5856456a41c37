#pragma once

#include "common/IniFile.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

// Shared fixture steps of the remittance tests.
namespace RemittanceFixture {

inline const QString kCompanyCnpj = QStringLiteral("11222333000181");

// The company row with its counter (NULL when counter < 0).
inline void addCompany(TestDatabase& db, int counter)
{
    db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"SEQUENCIAL_REMESSA\") "
                           "VALUES ('Empresa Teste', :cnpj, :n)"),
        { { QStringLiteral("cnpj"), kCompanyCnpj },
            { QStringLiteral("n"), counter < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(counter) } });
}

// Every table emptied, the remittance records too (clear() leaves them).
inline bool clearAll(TestDatabase& db)
{
    return db.clear() && db.exec(QStringLiteral("DELETE FROM varnel.remessa")).isActive();
}

inline QString pendentes(TestDatabase& db)
{
    return db.home().path() + QStringLiteral("Pendentes");
}

// A clean, empty Pendentes folder.
inline void resetPendentes(TestDatabase& db)
{
    const QString path = pendentes(db);
    QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else if (info.exists())
        QFile::remove(path);
    QDir().mkpath(path);
}

// Every entry of Pendentes, hidden ones included.
inline QStringList pendentesEntries(TestDatabase& db)
{
    return QDir(pendentes(db))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline int counter(TestDatabase& db)
{
    return db.scalar(QStringLiteral("SELECT \"SEQUENCIAL_REMESSA\" FROM varnel.parametros")).toInt();
}

inline int countStatus(TestDatabase& db, const QString& status)
{
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = :s"),
            { { QStringLiteral("s"), status } })
        .toInt();
}

// One key of the program's Varnel.ini.
inline bool setIni(TestDatabase& db, const QString& section, const QString& key, const QString& value)
{
    return IniFile(db.home().file(QStringLiteral("Varnel.ini"))).write(section, key, value).ok();
}

// The CNAB 444 layout, with the settings a factoring company gives for it.
inline bool useCnab444(TestDatabase& db)
{
    return setIni(db, QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("cnab444"))
        && setIni(db, QStringLiteral("CNAB444"), QStringLiteral("Originador"), QStringLiteral("123456"))
        && setIni(db, QStringLiteral("CNAB444"), QStringLiteral("Banco"), QStringLiteral("611"))
        && setIni(db, QStringLiteral("CNAB444"), QStringLiteral("NomeBanco"), QStringLiteral("PAULISTA"))
        && setIni(db, QStringLiteral("CNAB444"), QStringLiteral("Coobrigacao"), QStringLiteral("01"));
}

inline QList<QByteArray> lines(const QByteArray& bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace RemittanceFixture
