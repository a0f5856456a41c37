/*
 * Applies a CNAB 400 return file to the titles' situations inside one transaction. It reads the
 * occurrence map from the settings file and parses the file, then takes a lock on the file's
 * SHA-256 and checks retorno_importado, so identical bytes are applied only once. Each line's
 * control number is resolved to a title and the remittance it was last sent in, its occurrence is
 * mapped to a situation, and the move goes through LifecycleService::markWithin. Unmatched lines
 * block the import; lines with no situation or an illegal move are only reported. The file is
 * recorded and committed unless a blocking line exists and partial is false.
 */
#include "lifecycle/ReturnImport.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "lifecycle/LifecycleService.h"
#include "remittance/cnab/Cnab400Return.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

namespace {

// A title a return line may name: the remittance it was last sent in and
// where it stands there.
struct SentTitle {
    int remessa = 0;
    Situacao situacao = Situacao::Enviado;
};

QString lineName(const ReturnRecord& r)
{
    return QStringLiteral("linha %1 (controle \"%2\", ocorrência %3)").arg(r.line).arg(r.controlNumber, r.occurrence);
}

// The control number the remittance wrote: the title's code in plain digits.
std::optional<int> codeOf(const QString& control)
{
    // Nine digits at most keeps toInt within int range (999999999 fits); empty, longer or
    // non-digit text names no title, while leading zeros are fine, "000123" giving 123.
    if (control.isEmpty() || control.size() > 9)
        return std::nullopt;
    for (QChar c : control) {
        if (!c.isDigit())
            return std::nullopt;
    }
    return control.toInt();
}

std::optional<Situacao> situationFor(ReturnOutcome outcome)
{
    // Only three outcomes change a situation; WrittenOff, Ignored and any other outcome give none
    // and are reported as not applied.
    switch (outcome) {
    case ReturnOutcome::Accepted:
        return Situacao::Aceito;
    case ReturnOutcome::Refused:
        return Situacao::Recusado;
    case ReturnOutcome::Paid:
        return Situacao::Liquidado;
    default:
        return std::nullopt;
    }
}

} // namespace

Result<ReturnImportReport> ReturnImport::importFile(const QString& path, bool partial)
{
    // The map is read first: without it no occurrence can be interpreted, so the import fails
    // before it reads the file.
    auto codes = ReadReturnCodeMap(IniFile(SettingsFilePath()));
    if (!codes)
        return codes.error();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error { QStringLiteral("Não foi possível ler o arquivo de retorno %1: %2").arg(path, f.errorString()) };
    const QByteArray bytes = f.readAll();
    auto file = ReadReturnFile(bytes);
    if (!file)
        return Error { QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.error().message),
            file.error().detail, file.error().kind };

    ReturnImportReport report;
    report.file = QFileInfo(path).fileName();
    report.records = int(file->records.size());
    // The hash covers the raw bytes, so the same content under another file name counts as the
    // same file.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    Transaction tx(m_dtm);
    if (!tx.active())
        return tx.error();
    QSqlDatabase db = tx.database();
    // Two stations importing the same file: the second waits and then finds it imported.
    if (auto held = RunSql(m_dtm, db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(:h, 0))"),
            { { QStringLiteral("h"), hash } });
        !held)
        return held.error();
    auto before = RunSql(m_dtm, db, QStringLiteral("SELECT 1 FROM varnel.retorno_importado WHERE \"HASH\" = :h"),
        { { QStringLiteral("h"), hash } });
    if (!before)
        return before.error();
    // An already imported file returns with applied false and no events, and nothing is written.
    if (before->next()) {
        report.alreadyImported = true;
        return report;
    }

    // Layout problems block the import just as unmatched lines do.
    for (const LayoutFinding& p : file->problems)
        report.blocking << p.text();

    // The titles the lines name, with their last sending.
    QList<int> named;
    for (const ReturnRecord& r : file->records) {
        if (auto code = codeOf(r.controlNumber))
            named.append(*code);
    }
    QHash<int, SentTitle> sent;
    QSet<int> existing;
    // The sending is joined only on the title's current REMESSA, so sent holds the last sending; a
    // title whose current remittance has no sending row goes into existing but not into sent.
    auto found = RunSql(m_dtm, db,
        QStringLiteral("SELECT T.\"COD_TITULO\", E.\"REMESSA\", E.\"SITUACAO\" FROM varnel.titulo T "
                       "LEFT JOIN varnel.titulo_envio E ON E.\"COD_TITULO\" = T.\"COD_TITULO\" "
                       "AND E.\"REMESSA\" = T.\"REMESSA\" WHERE T.\"COD_TITULO\" = ANY(CAST(:codes AS integer[]))"),
        { { QStringLiteral("codes"), IntArrayLiteral(named) } });
    if (!found)
        return found.error();
    while (found->next()) {
        existing.insert(found->value(0).toInt());
        if (!found->value(1).isNull())
            sent.insert(found->value(0).toInt(),
                { found->value(1).toInt(), SituacaoFromCode(found->value(2).toString()).value_or(Situacao::Enviado) });
    }

    LifecycleService life(m_dtm);
    // Lines are applied in file order, and sent is updated after each move, so a later line for
    // the same title, such as a payment after an acceptance, is checked against the earlier line's
    // result.
    for (const ReturnRecord& r : file->records) {
        const std::optional<int> code = codeOf(r.controlNumber);
        if (!code || !existing.contains(*code)) {
            report.blocking << QStringLiteral("%1: nenhum título tem este número de controle.").arg(lineName(r));
            continue;
        }
        if (!sent.contains(*code)) {
            report.blocking << QStringLiteral("%1: o título nunca foi enviado.").arg(lineName(r));
            continue;
        }
        const ReturnOutcome outcome = codes->outcome(r.occurrence);
        const std::optional<Situacao> to = situationFor(outcome);
        if (!to) {
            const QString why = outcome == ReturnOutcome::WrittenOff
                ? QStringLiteral("baixa não aplicada (não diz se o título foi pago ou recomprado)")
                : outcome == ReturnOutcome::Ignored
                ? QStringLiteral("ocorrência ignorada por [Retorno]")
                : QStringLiteral("ocorrência sem significado definido em [Retorno]");
            report.notApplied << QStringLiteral("%1: %2.").arg(lineName(r), why);
            continue;
        }
        SentTitle& title = sent[*code];
        // Enviado to Liquidado bypasses the transition check because it is written as two events,
        // Aceito and then Liquidado, both dated on the occurrence day.
        const bool viaAcceptance = *to == Situacao::Liquidado && title.situacao == Situacao::Enviado;
        if (!viaAcceptance && !TransitionAllowed(title.situacao, *to)) {
            report.notApplied
                << QStringLiteral("%1: o título já está %2.").arg(lineName(r), SituacaoName(title.situacao));
            continue;
        }
        // The custodian collects only the titles it took: a payment of a
        // title still waiting for its answer carries the acceptance with it.
        if (*to == Situacao::Liquidado && title.situacao == Situacao::Enviado) {
            SituationEvent accepted;
            accepted.situacao = Situacao::Aceito;
            accepted.origem = EventOrigin::Retorno;
            accepted.data = r.occurrenceDate;
            accepted.observacao = QStringLiteral("Retorno %1, linha %2: aceito com a liquidação")
                                      .arg(report.file)
                                      .arg(r.line)
                                      .left(200);
            // Any failure of markWithin ends the import with an error before the commit, so no
            // line of the file is applied.
            auto marked = life.markWithin(db, title.remessa, { *code }, accepted);
            if (!marked)
                return Error {
                    QStringLiteral("%1: %2 Nada do arquivo foi aplicado.").arg(lineName(r), marked.error().message),
                    marked.error().detail, marked.error().kind
                };
            title.situacao = Situacao::Aceito;
        }
        SituationEvent event;
        event.situacao = *to;
        event.origem = EventOrigin::Retorno;
        event.data = r.occurrenceDate;
        if (*to == Situacao::Recusado) {
            QStringList words;
            for (const QString& reason : r.reasons)
                words << ReasonWords(r.occurrence, reason);
            // With no reason words, the refusal reason names the occurrence; either text is cut to
            // 200 characters.
            event.motivo = (words.isEmpty() ? QStringLiteral("recusado no retorno, ocorrência %1").arg(r.occurrence)
                                            : words.join(QStringLiteral("; ")))
                               .left(200);
        }
        // A zero or missing paid amount leaves valor empty, which means each title's own value.
        if (*to == Situacao::Liquidado && r.amountPaid > 0)
            event.valor = r.amountPaid;
        event.observacao = QStringLiteral("Retorno %1, linha %2").arg(report.file).arg(r.line).left(200);
        auto marked = life.markWithin(db, title.remessa, { *code }, event);
        if (!marked)
            return Error {
                QStringLiteral("%1: %2 Nada do arquivo foi aplicado.").arg(lineName(r), marked.error().message),
                marked.error().detail, marked.error().kind
            };
        title.situacao = *to;
        ++report.events;
    }

    // Without partial, one blocking line resets the count and returns before the commit and before
    // the file is recorded; with partial, only the blocking lines are skipped.
    if (!report.blocking.isEmpty() && !partial) {
        report.events = 0; // rolled back: nothing of the file applied
        return report;
    }

    // The file is recorded even when some lines were not applied, so importing the same bytes
    // again finds it already imported.
    auto recorded = RunSql(m_dtm, db,
        QStringLiteral("INSERT INTO varnel.retorno_importado (\"HASH\", \"ARQUIVO\", \"ESTACAO\", \"LINHAS\", "
                       "\"APLICADAS\") VALUES (:h, :a, :e, :l, :n)"),
        { { QStringLiteral("h"), hash }, { QStringLiteral("a"), report.file.left(255) },
            { QStringLiteral("e"), m_dtm.settings().station.left(63) }, { QStringLiteral("l"), report.records },
            { QStringLiteral("n"), report.events } });
    if (!recorded)
        return recorded.error();
    if (Status s = tx.commit(); !s)
        return s.error();
    // applied becomes true only after a successful commit.
    report.applied = true;
    return report;
}
