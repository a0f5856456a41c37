#pragma once

#include "support/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// Sent titles as a generation leaves them: a remittance record and titles
// with status "E", their remittance number and day.
namespace LifecycleFixture {

// Empties the tables a test case fills, the remittance records included.
inline bool clear(TestDatabase& db)
{
    return db.clear() && db.exec(QStringLiteral("TRUNCATE varnel.remessa")).isActive();
}

// A remittance record generated at that instant from this station.
inline void addRemessa(TestDatabase& db, int remessa, const QDateTime& when, int titles, double total,
    const QString& station = QStringLiteral("CAIXA1"))
{
    db.exec(QStringLiteral("INSERT INTO varnel.remessa (\"REMESSA\", \"TOKEN\", \"ESTACAO\", \"ARQUIVO\", "
                           "\"QTDE_TITULOS\", \"VALOR_TOTAL\", \"GERADA_EM\") VALUES (:r, :token, :station, :file, "
                           ":n, :total, to_timestamp(:when))"),
        { { QStringLiteral("r"), remessa }, { QStringLiteral("token"), QStringLiteral("token%1").arg(remessa) },
            { QStringLiteral("station"), station },
            { QStringLiteral("file"), QStringLiteral("11222333000181_%1.xml").arg(remessa) },
            { QStringLiteral("n"), titles }, { QStringLiteral("total"), total },
            { QStringLiteral("when"), when.toSecsSinceEpoch() } });
}

// A title sent in that remittance on that day; returns its key.
inline int addSentTitle(TestDatabase& db, const QString& number, int remessa, const QDate& day, int payer = 1,
    double value = 100.0, const QString& notaFiscal = QString())
{
    QVariantMap columns { { QStringLiteral("NUM_TITULO"), number }, { QStringLiteral("STATUS"), QStringLiteral("E") },
        { QStringLiteral("REMESSA"), remessa }, { QStringLiteral("DATA_REMESSA"), day },
        { QStringLiteral("COD_SACADO"), payer }, { QStringLiteral("VALOR_TITULO"), value } };
    if (!notaFiscal.isEmpty())
        columns.insert(QStringLiteral("NOTA_FISCAL"), notaFiscal);
    return db.addTitle(columns);
}

// Where the title stands in that remittance, as the database holds it.
inline QString situacao(TestDatabase& db, int codTitulo, int remessa)
{
    return db
        .scalar(QStringLiteral("SELECT \"SITUACAO\" FROM varnel.titulo_envio WHERE \"COD_TITULO\" = :c AND "
                               "\"REMESSA\" = :r"),
            { { QStringLiteral("c"), codTitulo }, { QStringLiteral("r"), remessa } })
        .toString();
}

inline int events(TestDatabase& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo_evento")).toInt();
}

} // namespace LifecycleFixture
