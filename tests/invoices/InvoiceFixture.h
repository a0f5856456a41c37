#pragma once

#include "support/TestDatabase.h"

#include <QFile>
#include <QString>

// The NF-e files written for the tests (tests/invoices/nfe) and the company
// that issued them.
namespace InvoiceFixture {

inline const QString kCompanyCnpj = QStringLiteral("11222333000181");

inline QString nfePath(const QString& name)
{
    return qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/invoices/nfe/") + name;
}

inline QByteArray nfe(const QString& name)
{
    QFile f(nfePath(name));
    if (!f.open(QIODevice::ReadOnly))
        TestDatabase::setUpFailed(QStringLiteral("missing fixture ") + name);
    return f.readAll();
}

// A fixture with one text replaced, written into the test's program folder;
// returns its path.
inline QString variant(
    TestDatabase& db, const QString& name, const QString& base, const QString& from, const QString& to)
{
    QString text = QString::fromUtf8(nfe(base));
    if (!from.isEmpty() && !text.contains(from))
        TestDatabase::setUpFailed(QStringLiteral("%1 does not hold %2").arg(base, from));
    if (!from.isEmpty())
        text.replace(from, to);
    db.home().write(QStringLiteral("nfe/") + name, text.toUtf8());
    return db.home().file(QStringLiteral("nfe/") + name);
}

// The company row, with the CNPJ as the company screen may have stored it.
inline void addCompany(TestDatabase& db, const QString& cnpj = kCompanyCnpj)
{
    db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") "
                           "VALUES ('MALHARIA MODELO DE TESTES LTDA', :cnpj)"),
        { { QStringLiteral("cnpj"), cnpj } });
}

inline int count(TestDatabase& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM varnel.") + table).toInt();
}

} // namespace InvoiceFixture
