/*
 * Implements SendingRecords over m_dtm: settle runs PendingFiles::SettleInterrupted with its
 * default wait and keeps only its error, while the queries read and set ARMAZENADA_EM on
 * varnel.remessa rows found by file name.
 */
#include "remittance/RemittanceRecords.h"

#include "data/Sql.h"
#include "remittance/PendingFiles.h"

Status RemittanceRecords::settle()
{
    if (auto settled = PendingFiles::SettleInterrupted(m_dtm); !settled)
        return settled.error();
    return {};
}

Result<std::optional<QDateTime>> RemittanceRecords::storedOnServer(const QString& fileName)
{
    // No stored record for the name gives an empty optional, not an error; among several, the one
    // with the highest REMESSA answers.
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT \"ARMAZENADA_EM\" FROM varnel.remessa WHERE \"ARQUIVO\" = :arquivo "
                       "AND \"ARMAZENADA_EM\" IS NOT NULL ORDER BY \"REMESSA\" DESC LIMIT 1"),
        { { QStringLiteral("arquivo"), fileName } });
    if (!q)
        return DatabaseFailure(
            QStringLiteral("Não foi possível consultar o registro da remessa do arquivo %1.").arg(fileName), q.error());
    if (!q->next())
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(q->value(0).toDateTime());
}

Status RemittanceRecords::markStored(const QString& fileName)
{
    // Only rows not yet stored change, so a repeated call keeps the first moment; matching no row
    // still succeeds.
    auto q = RunSql(m_dtm,
        QStringLiteral("UPDATE varnel.remessa SET \"ARMAZENADA_EM\" = now() WHERE \"ARQUIVO\" = :arquivo "
                       "AND \"ARMAZENADA_EM\" IS NULL"),
        { { QStringLiteral("arquivo"), fileName } });
    if (!q)
        return DatabaseFailure(
            QStringLiteral("O servidor recebeu o arquivo %1, mas o registro da remessa não pôde ser atualizado.")
                .arg(fileName),
            q.error());
    return {};
}
