#include "invoices/InvoiceImport.h"

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "data/Latin1.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "invoices/InvoiceRules.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

// Numbers are compared with their punctuation removed on both sides, so a
// payer stored with the points, slash and hyphen of the mask is found too.
QString stripped(const char* alias)
{
    return StrippedDocumentSql(QLatin1String(alias) + QStringLiteral("\"CPF_CNPJ\""));
}

// One line per duplicata, and the first reason a duplicata refuses its note.
QString duplicataLines(ImportNote& in, const QString& fileName)
{
    const NfeNote& n = in.note;
    QString refusal;
    QSet<QString> seen;
    for (const NfeDuplicata& d : n.duplicatas) {
        ImportLine line;
        line.file = fileName;
        line.nota = n.nNF;
        line.parcela = d.nDup;
        line.numTitulo = ImportedTitleNumber(n, d);
        line.vencimento = ParseNfeDate(d.dVenc);
        line.valor = ParseNfeAmount(d.vDup);
        line.sacado = in.newPayer.NOME_SACADO;
        line.cpfCnpj = in.newPayer.CPF_CNPJ;
        const QString reason = DuplicataRefusal(n, d, seen.contains(d.nDup));
        seen.insert(d.nDup);
        if (refusal.isEmpty())
            refusal = reason;
        in.lines.append(line);
    }
    return refusal;
}

void refuse(ImportNote& in, const QString& reason)
{
    in.refusal = reason;
    if (in.lines.isEmpty()) {
        ImportLine line;
        line.file = QFileInfo(in.path).fileName();
        line.nota = in.note.nNF;
        line.sacado = in.note.dest.xNome;
        line.cpfCnpj = in.note.dest.document();
        in.lines.append(line);
    }
    for (ImportLine& line : in.lines) {
        line.action = ImportAction::Refused;
        line.reason = reason;
        line.written = false;
    }
}

} // namespace

QString ImportActionText(const ImportLine& line)
{
    switch (line.action) {
    case ImportAction::NewPayer:
        return line.written ? QStringLiteral("incluída, sacado novo") : QStringLiteral("incluir, sacado novo");
    case ImportAction::ExistingPayer:
        return line.written ? QStringLiteral("incluída, sacado %1").arg(line.codSacado)
                            : QStringLiteral("incluir, sacado %1").arg(line.codSacado);
    case ImportAction::AlreadyImported:
        return line.reason.isEmpty() ? QStringLiteral("já importada")
                                     : QStringLiteral("já importada (%1)").arg(line.reason);
    case ImportAction::Refused:
        return QStringLiteral("recusada: ") + line.reason;
    }
    return {};
}

QVector<ImportLine> ImportRun::lines() const
{
    QVector<ImportLine> all;
    for (const ImportNote& n : notes)
        all += n.lines;
    return all;
}

ImportTotals ImportRun::totals() const
{
    ImportTotals t;
    QSet<QString> newPayers;
    for (const ImportNote& n : notes) {
        ++t.files;
        if (n.refused())
            ++t.refusedFiles;
        for (const ImportLine& line : n.lines) {
            switch (line.action) {
            case ImportAction::NewPayer:
                newPayers.insert(line.cpfCnpj);
                [[fallthrough]];
            case ImportAction::ExistingPayer:
                ++t.titles;
                t.amount += line.valor.value_or(0);
                break;
            case ImportAction::AlreadyImported:
                ++t.alreadyImported;
                break;
            case ImportAction::Refused:
                break;
            }
        }
    }
    t.newPayers = int(newPayers.size());
    return t;
}

InvoiceImportService::InvoiceImportService(TDTM& dtm)
    : m_dtm(dtm)
    , m_sql(dtm)
    , m_titles(dtm)
{
}

Result<ImportRun> InvoiceImportService::read(const QStringList& paths)
{
    auto company = RunSql(m_dtm, QStringLiteral("select \"CNPJ_EMPRESA\" from varnel.parametros"));
    if (!company)
        return company.error();
    const QString companyDocument
        = company->next() ? StripPunctuation(company->value(0).toString()).trimmed().toUpper() : QString();

    ImportRun run;
    for (const QString& path : paths) {
        ImportNote in;
        in.path = path;
        const Result<NfeNote> read = ReadNfeFile(path);
        if (!read) {
            refuse(in,
                read.error().detail.isEmpty()
                    ? read.error().message
                    : read.error().message + QStringLiteral(" (") + read.error().detail + QLatin1Char(')'));
            run.notes.append(in);
            continue;
        }
        in.note = *read;
        in.newPayer = PayerFromBuyer(in.note.dest);
        // A note refused whole still shows each of its duplicatas.
        const QString duplicataRefusal = duplicataLines(in, QFileInfo(path).fileName());
        QString refusal = NoteRefusal(in.note, companyDocument);
        if (refusal.isEmpty())
            refusal = duplicataRefusal;
        if (refusal.isEmpty()) {
            if (Status s = CheckLatin1(QStringLiteral("NOTA_FISCAL"), in.note.nNF); !s)
                refusal = s.error().message;
        }
        if (!refusal.isEmpty())
            refuse(in, refusal);
        run.notes.append(in);
    }
    return run;
}

Status InvoiceImportService::decide(ImportNote& in)
{
    // One round trip per note: the payers with the buyer's number (by key,
    // the first active one is the one the title screen finds), then the
    // titles of this note already entered for that number, under whatever
    // payer row or status they are now.
    auto found
        = m_sql.run(QStringLiteral("select 1, s.\"COD_SACADO\", s.\"NOME_SACADO\", s.\"CPF_CNPJ\", s.\"STATUS\" "
                                   "from varnel.sacado s where %1 = :CPF_CNPJ "
                                   "union all "
                                   "select 2, null, t.\"NUM_TITULO\", null, null from varnel.titulo t "
                                   "where t.\"NOTA_FISCAL\" = :NOTA_FISCAL and (%2 = :CPF_CNPJ or t.\"COD_SACADO\" in "
                                   "(select s.\"COD_SACADO\" from varnel.sacado s where %1 = :CPF_CNPJ)) "
                                   "order by 1, 2")
                        .arg(stripped("s."), stripped("t.")),
            { { QStringLiteral("CPF_CNPJ"), in.newPayer.CPF_CNPJ }, { QStringLiteral("NOTA_FISCAL"), in.note.nNF } });
    if (!found)
        return found.error();
    std::optional<Payer> active;
    QString other; // a payer of that number that is not active
    QSet<QString> entered;
    QSqlQuery& row = **found;
    while (row.next()) {
        if (row.value(0).toInt() == 2) {
            entered.insert(row.value(2).toString());
            continue;
        }
        if (active)
            continue;
        const QString status = row.value(4).toString();
        if (status == QLatin1String("A")) {
            Payer p;
            p.COD_SACADO = row.value(1).toInt();
            p.NOME_SACADO = row.value(2).toString();
            p.CPF_CNPJ = row.value(3).toString();
            active = p;
        } else if (other.isEmpty()) {
            other = QStringLiteral("o sacado %1 (%2) com este CPF/CNPJ está %3")
                        .arg(row.value(1).toString(), row.value(2).toString(),
                            status == QLatin1String("I") ? QStringLiteral("inativo") : QStringLiteral("excluído"));
        }
    }
    // A note whose duplicatas are all entered already writes nothing: the
    // payer it would need is no question then.
    const bool allEntered = std::all_of(
        in.lines.cbegin(), in.lines.cend(), [&](const ImportLine& line) { return entered.contains(line.numTitulo); });
    if (!active && !other.isEmpty() && !allEntered) {
        refuse(in, other);
        return {};
    }
    if (!active && !allEntered) {
        // Only a payer about to be made has its texts written from the note.
        for (const auto& [column, text] :
            { std::pair { "NOME_SACADO", in.newPayer.NOME_SACADO }, std::pair { "ENDERECO", in.newPayer.ENDERECO },
                std::pair { "COMPLEMENTO", in.newPayer.COMPLEMENTO }, std::pair { "BAIRRO", in.newPayer.BAIRRO },
                std::pair { "CIDADE", in.newPayer.CIDADE }, std::pair { "ESTADO", in.newPayer.ESTADO },
                std::pair { "CEP", in.newPayer.CEP }, std::pair { "EMAIL", in.newPayer.EMAIL } }) {
            if (Status s = CheckLatin1(QLatin1String(column), text); !s) {
                refuse(in, s.error().message);
                return {};
            }
        }
    }

    for (ImportLine& line : in.lines) {
        line.reason.clear();
        line.written = false;
        if (entered.contains(line.numTitulo)) {
            line.action = ImportAction::AlreadyImported;
        } else if (active) {
            line.action = ImportAction::ExistingPayer;
            line.codSacado = active->COD_SACADO;
        } else {
            line.action = ImportAction::NewPayer;
            line.codSacado = 0;
        }
        if (active) {
            line.sacado = active->NOME_SACADO;
            // The title carries the payer's number as the payer row holds it.
            line.cpfCnpj = active->CPF_CNPJ;
        }
    }
    return {};
}

Status InvoiceImportService::review(ImportRun& run)
{
    // The same note twice in one import enters once: later copies are shown
    // as already imported.
    QSet<QString> inRun;
    for (ImportNote& in : run.notes) {
        if (in.refused())
            continue;
        if (Status s = decide(in); !s)
            return s;
        for (ImportLine& line : in.lines) {
            if (line.action != ImportAction::NewPayer && line.action != ImportAction::ExistingPayer)
                continue;
            const QString key = in.newPayer.CPF_CNPJ + QLatin1Char('|') + line.nota + QLatin1Char('|') + line.numTitulo;
            if (inRun.contains(key)) {
                line.action = ImportAction::AlreadyImported;
                line.reason = QStringLiteral("repetida nesta importação");
            }
            inRun.insert(key);
        }
    }
    return {};
}

Status InvoiceImportService::write(ImportNote& in)
{
    Transaction tx(m_dtm);
    if (!tx.active())
        return tx.error();
    // Two stations importing notes of the same buyer take turns, so neither
    // enters a title or a payer that the other has just entered.
    auto lock = m_sql.run(QStringLiteral("select pg_advisory_xact_lock(hashtext(:CHAVE))"),
        { { QStringLiteral("CHAVE"), QStringLiteral("varnel.nfe.") + in.newPayer.CPF_CNPJ } });
    if (!lock)
        return lock.error();
    if (Status s = decide(in); !s)
        return s;
    if (in.refused())
        return {};

    QVector<const ImportLine*> toEnter;
    for (const ImportLine& line : in.lines) {
        if (line.action == ImportAction::NewPayer || line.action == ImportAction::ExistingPayer)
            toEnter.append(&line);
    }
    if (!toEnter.isEmpty() && toEnter.first()->action == ImportAction::NewPayer) {
        PayerStore payers(m_dtm);
        auto key = payers.nextKey();
        if (!key)
            return key.error();
        Payer p = in.newPayer;
        p.COD_SACADO = *key;
        auto saved = payers.insert(p);
        if (!saved)
            return saved.error();
        for (ImportLine& line : in.lines) {
            if (line.action == ImportAction::NewPayer)
                line.codSacado = *saved;
        }
    }
    if (!toEnter.isEmpty()) {
        ImportedDuplicatas titles;
        titles.codSacado = toEnter.first()->codSacado;
        titles.cpfCnpj = toEnter.first()->cpfCnpj;
        titles.notaFiscal = in.note.nNF;
        for (const ImportLine* line : toEnter)
            titles.installments.append({ line->numTitulo, line->vencimento, *line->valor });
        if (Status s = m_titles.insertImported(titles); !s)
            return s;
    }
    if (Status s = tx.commit(); !s) {
        return Error { QStringLiteral("a gravação não foi confirmada pelo banco de dados; importe o arquivo de novo "
                                      "(o que já estiver gravado não entra duas vezes)"),
            s.error().fullText() };
    }
    for (ImportLine& line : in.lines)
        line.written = line.action == ImportAction::NewPayer || line.action == ImportAction::ExistingPayer;
    return {};
}

void InvoiceImportService::import(ImportRun& run)
{
    // The review may have been left open for long: prepare afresh.
    m_sql.clear();
    m_titles.clearPrepared();
    for (ImportNote& in : run.notes) {
        if (in.refused())
            continue;
        if (Status s = write(in); !s) {
            // A lost connection is opened again for the next note, where the
            // statements must be prepared anew.
            m_sql.clear();
            m_titles.clearPrepared();
            const Error& e = s.error();
            refuse(in, e.detail.isEmpty() ? e.message : e.message + QStringLiteral(" (") + e.detail + QLatin1Char(')'));
        }
    }
}

QStringList ImportSummary(const ImportRun& run)
{
    const ImportTotals t = run.totals();
    return {
        QStringLiteral("Títulos incluídos: %1 (R$ %2)").arg(t.titles).arg(FormatAmount(t.amount)),
        QStringLiteral("Sacados incluídos: %1").arg(t.newPayers),
        QStringLiteral("Duplicatas já importadas, ignoradas: %1").arg(t.alreadyImported),
        QStringLiteral("Arquivos recusados: %1 de %2").arg(t.refusedFiles).arg(t.files),
    };
}
