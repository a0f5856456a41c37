/*
 * Turns NF-e files into titles and payers in three steps that callers run in order. read() parses
 * every file, refuses bad notes and marks notes that a cancellation event in any file names.
 * review() looks up, in one query for all notes, which payer each note would use and which
 * duplicatas are already entered, without writing anything. import() writes each note in its own
 * transaction under a per-buyer advisory lock, deciding it again there, and then applies
 * cancellations. Each note's ImportLine rows carry the action shown to the user, and totals(),
 * ImportSummary and SentCancelledWarning summarize them.
 */
#include "invoices/InvoiceImport.h"

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "data/Latin1.h"
#include "data/ParametersRecord.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "invoices/InvoiceRules.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

// Numbers are compared with their punctuation removed on both sides, so a
// payer stored with the points, slash and hyphen of the mask is found too.
QString stripped(const char* alias)
{
    // Puts the table alias in front of the quoted column, so stripped("s.") gives the translate()
    // expression over s."CPF_CNPJ".
    return StrippedDocumentSql(QLatin1String(alias) + QStringLiteral("\"CPF_CNPJ\""));
}

// What the database holds of the buyers and duplicatas of the notes that
// `notes` selects (the buyer's number `cpf`, the note's number `nota`, and
// its place `i` from 1): rows of the note's place, the kind, then the kind's
// values. Kind 1: a payer with the buyer's number, in key order (the first
// active one is the one the title screen finds). Kind 2: a title of the note
// already entered for that number, under whatever payer row or status it is
// now.
QString findingsSql(const QString& notes)
{
    // %3 is the `notes` subquery, which must yield the columns cpf, nota and i; %1 and %2 are the
    // stripped numbers of sacado and titulo. Ordering by place, kind and COD_SACADO puts payers
    // before titles and payers in key order, which NoteFindings::take relies on. A title counts
    // when its own number matches, or when any payer row with the buyer's number owns it, even if
    // the title's stored number differs.
    return QStringLiteral("with w as (%3) "
                          "select w.i, 1, s.\"COD_SACADO\", s.\"NOME_SACADO\", s.\"CPF_CNPJ\", s.\"STATUS\" "
                          "from w join varnel.sacado s on %1 = w.cpf "
                          "union all "
                          "select w.i, 2, null, t.\"NUM_TITULO\", null, null from w join varnel.titulo t "
                          "on t.\"NOTA_FISCAL\" = w.nota and (%2 = w.cpf or t.\"COD_SACADO\" in "
                          "(select s.\"COD_SACADO\" from varnel.sacado s where %1 = w.cpf)) "
                          "order by 1, 2, 3")
        .arg(stripped("s."), stripped("t."), notes);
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
        // These are the buyer's name and number from the note; decideWith replaces them with the
        // existing payer's when one is found.
        line.sacado = in.newPayer.NOME_SACADO;
        line.cpfCnpj = in.newPayer.CPF_CNPJ;
        // `seen` holds the nDup values met earlier in this note. It is updated after the check, so
        // the first occurrence is not flagged and a later one with the same nDup is.
        const QString reason = DuplicataRefusal(n, d, seen.contains(d.nDup));
        seen.insert(d.nDup);
        // Only the first non-empty reason is kept, but every duplicata still gets its own line.
        if (refusal.isEmpty())
            refusal = reason;
        in.lines.append(line);
    }
    return refusal;
}

QString fileNameOf(const ImportNote& in)
{
    return QFileInfo(in.path).fileName();
}

// The installment of a title number "nNF/nDup".
QString parcelaOf(const QString& numTitulo)
{
    // Splits at the last slash: "123/2" gives "2", and a number without a slash gives an empty
    // string.
    const qsizetype slash = numTitulo.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : numTitulo.mid(slash + 1);
}

// Every line of the note becomes Refused with the same reason and with written cleared. A note
// without lines (an unreadable file, or no duplicatas) gets one line naming the file, note and
// buyer, so the refusal still shows.
void refuse(ImportNote& in, const QString& reason)
{
    in.refusal = reason;
    if (in.lines.isEmpty()) {
        ImportLine line;
        line.file = fileNameOf(in);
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
    // `written` switches between the planned wording shown by the review and the wording used
    // after the import.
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
    case ImportAction::Cancelled:
        return QStringLiteral("não incluída: ") + line.reason;
    case ImportAction::RetireCancelled:
        return (line.written ? QStringLiteral("excluída: ") : QStringLiteral("excluir: ")) + line.reason;
    case ImportAction::SentCancelled:
        return QStringLiteral("não alterada, enviada na remessa %1: %2; avise a factoring")
            .arg(line.remessa)
            .arg(line.reason);
    case ImportAction::EventOnly:
        return line.reason;
    }
    // Reached only for a value outside the enum.
    return {};
}

QVector<ImportLine> ImportRun::lines() const
{
    // Each note's duplicata lines are followed by its event lines, in file order.
    QVector<ImportLine> all;
    for (const ImportNote& n : notes) {
        all += n.lines;
        all += n.eventLines;
    }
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
        // A note counts as cancelled only when it was read and not refused.
        if (n.hasNote && !n.refused() && n.cancelled())
            ++t.cancelledNotes;
        for (const ImportLine& line : n.lines + n.eventLines) {
            switch (line.action) {
            case ImportAction::NewPayer:
                // A new payer is counted once per CPF_CNPJ, even when several notes share it.
                newPayers.insert(line.cpfCnpj);
                // A new payer's line is also a title, so it falls through to the title count and
                // amount; a line without a value adds 0.
                [[fallthrough]];
            case ImportAction::ExistingPayer:
                ++t.titles;
                t.amount += line.valor.value_or(0);
                break;
            case ImportAction::AlreadyImported:
                ++t.alreadyImported;
                break;
            case ImportAction::RetireCancelled:
                ++t.retired;
                break;
            case ImportAction::SentCancelled:
                ++t.sentCancelled;
                break;
            case ImportAction::EventOnly:
                ++t.eventsWithoutEffect;
                break;
            case ImportAction::Refused:
            case ImportAction::Cancelled:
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
    // Without the company's CNPJ no note can be judged, so the whole read fails.
    auto company = m_dtm.qyParametros().readCnpjEmpresa();
    if (!company)
        return company.error();
    // The comparison ignores punctuation, surrounding spaces and case.
    const QString companyDocument = StripPunctuation(*company).trimmed().toUpper();

    ImportRun run;
    for (const QString& path : paths) {
        ImportNote in;
        in.path = path;
        const Result<NfeDocument> read = ReadNfeFile(path);
        if (!read) {
            // The reader's message becomes the refusal, with its detail in parentheses when there
            // is one.
            refuse(in,
                read.error().detail.isEmpty()
                    ? read.error().message
                    : read.error().message + QStringLiteral(" (") + read.error().detail + QLatin1Char(')'));
            run.notes.append(in);
            continue;
        }
        in.hasNote = read->hasNote;
        in.note = read->note;
        in.events = read->events;
        // A file holding only events stays in the run so that its cancellations are gathered
        // below; it has no lines of its own.
        if (!in.hasNote) {
            run.notes.append(in);
            continue;
        }
        in.newPayer = PayerFromBuyer(in.note.dest);
        // A note refused whole still shows each of its duplicatas.
        const QString duplicataRefusal = duplicataLines(in, QFileInfo(path).fileName());
        // The note's own refusal wins over a duplicata's. The Latin-1 check of the note number
        // runs only when nothing else refused the note.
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

    // A cancellation counts wherever it sits among the files, before or
    // after its note, inside the note's own file or in a file of its own;
    // the events of a refused file are not trusted.
    for (int i = 0; i < run.notes.size(); ++i) {
        if (run.notes.at(i).refused())
            continue;
        for (const NfeEvent& e : run.notes.at(i).events) {
            // Only events that EventWithoutEffect accepts count. The first file to hold a
            // cancellation of a key owns it; applyEvents acts only in that file and points the
            // other files to it.
            if (EventWithoutEffect(e).isEmpty() && !run.cancellations.contains(e.chNFe))
                run.cancellations.insert(e.chNFe, ImportCancellation { e.chNFe, e.nProt, i });
        }
    }
    for (ImportNote& in : run.notes) {
        if (!in.hasNote || in.refused())
            continue;
        // A cancelled note keeps its lines, but each line becomes Cancelled, with the protocol in
        // the reason.
        const auto c = run.cancellations.constFind(in.note.chave);
        if (c == run.cancellations.cend())
            continue;
        in.cancelledBy = c->nProt;
        for (ImportLine& line : in.lines) {
            line.action = ImportAction::Cancelled;
            line.reason = CancelledNoteReason(c->nProt);
        }
    }
    return run;
}

// Looks up one note through the prepared statement, feeding the note in as a single-row `w` at
// place 1. write() calls it inside the note's transaction and lock, so the outcome sees what other
// stations have just committed.
Status InvoiceImportService::decide(ImportNote& in)
{
    // One round trip per note.
    auto found = m_sql.run(findingsSql(QStringLiteral("select cast(:CPF_CNPJ as text) as cpf, "
                                                      "cast(:NOTA_FISCAL as text) as nota, 1 as i")),
        { { QStringLiteral("CPF_CNPJ"), in.newPayer.CPF_CNPJ }, { QStringLiteral("NOTA_FISCAL"), in.note.nNF } });
    if (!found)
        return found.error();
    NoteFindings findings;
    // The query stays valid only until the same statement runs again, so every row is read out
    // before m_sql is used again.
    while ((*found)->next())
        findings.take(**found);
    decideWith(in, findings);
    return {};
}

Result<QVector<InvoiceImportService::NoteFindings>> InvoiceImportService::findAll(const QVector<ImportNote*>& notes)
{
    // The buyers' numbers and note numbers go as two parallel text arrays. unnest with ordinality
    // numbers the pairs from 1, so place i belongs to notes[i-1].
    QStringList numbers;
    QStringList notaFiscal;
    for (const ImportNote* in : notes) {
        numbers << in->newPayer.CPF_CNPJ;
        notaFiscal << in->note.nNF;
    }
    // RunSqlWhole fetches every row at once. A note with no rows keeps an empty NoteFindings,
    // which reads as a new payer with nothing entered.
    auto found = RunSqlWhole(m_dtm,
        findingsSql(QStringLiteral("select * from unnest(cast(:CPF_CNPJ as text[]), cast(:NOTA_FISCAL as text[])) "
                                   "with ordinality as w(cpf, nota, i)")),
        { { QStringLiteral("CPF_CNPJ"), TextArrayLiteral(numbers) },
            { QStringLiteral("NOTA_FISCAL"), TextArrayLiteral(notaFiscal) } });
    if (!found)
        return found.error();
    QVector<NoteFindings> findings(notes.size());
    // Column 0 is the place counted from 1; for example, place 3 fills findings[2].
    while (found->next())
        findings[found->value(0).toInt() - 1].take(*found);
    return findings;
}

void InvoiceImportService::NoteFindings::take(const QSqlQuery& row)
{
    // A row of findingsSql().
    if (row.value(1).toInt() == 2) {
        entered.insert(row.value(3).toString());
        return;
    }
    // Payer rows arrive in key order, so the first payer with status A is kept and later ones are
    // ignored.
    if (active)
        return;
    const QString status = row.value(5).toString();
    if (status == QLatin1String("A")) {
        Payer p;
        p.COD_SACADO = row.value(2).toInt();
        p.NOME_SACADO = row.value(3).toString();
        p.CPF_CNPJ = row.value(4).toString();
        active = p;
    } else if (other.isEmpty()) {
        other = QStringLiteral("o sacado %1 (%2) com este CPF/CNPJ está %3")
                    .arg(row.value(2).toString(), row.value(3).toString(),
                        status == QLatin1String("I") ? QStringLiteral("inativo") : QStringLiteral("excluído"));
    }
}

void InvoiceImportService::decideWith(ImportNote& in, const NoteFindings& findings)
{
    const auto& [active, other, entered] = findings;
    // A note whose duplicatas are all entered already writes nothing: the
    // payer it would need is no question then.
    const bool allEntered = std::all_of(
        in.lines.cbegin(), in.lines.cend(), [&](const ImportLine& line) { return entered.contains(line.numTitulo); });
    // With no active payer, an inactive or excluded payer with the buyer's number refuses the
    // note, unless every duplicata is already entered.
    if (!active && !other.isEmpty() && !allEntered) {
        refuse(in, other);
        return;
    }
    // The texts of a payer about to be created are checked here, so a Latin-1 refusal comes before
    // anything is written.
    if (!active && !allEntered) {
        // Only a payer about to be made has its texts written from the note.
        for (const auto& [column, text] :
            { std::pair { "NOME_SACADO", in.newPayer.NOME_SACADO }, std::pair { "ENDERECO", in.newPayer.ENDERECO },
                std::pair { "COMPLEMENTO", in.newPayer.COMPLEMENTO }, std::pair { "BAIRRO", in.newPayer.BAIRRO },
                std::pair { "CIDADE", in.newPayer.CIDADE }, std::pair { "ESTADO", in.newPayer.ESTADO },
                std::pair { "CEP", in.newPayer.CEP }, std::pair { "EMAIL", in.newPayer.EMAIL } }) {
            if (Status s = CheckLatin1(QLatin1String(column), text); !s) {
                refuse(in, s.error().message);
                return;
            }
        }
    }

    // The reason and written state are reset because review and write each decide the same note.
    // For example, with active payer 42 and one of three titles entered, that line becomes
    // AlreadyImported and the other two become ExistingPayer with codSacado 42.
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
}

Status InvoiceImportService::review(ImportRun& run)
{
    // Only the notes that toEnter() accepts are looked up, and the findings come back in the same
    // order as toEnter.
    QVector<ImportNote*> toEnter;
    for (ImportNote& in : run.notes) {
        if (in.toEnter())
            toEnter << &in;
    }
    // One lookup for all the notes: the review writes nothing, and the
    // import decides each note again under its lock.
    auto findings = findAll(toEnter);
    if (!findings)
        return findings.error();
    for (qsizetype i = 0; i < toEnter.size(); ++i)
        decideWith(*toEnter[i], findings->at(i));
    // The same note twice in one import enters once: later copies are shown
    // as already imported.
    QSet<QString> inRun;
    // The key is the buyer's number, the note and the title number. The first copy in file order
    // keeps its action, and each later copy becomes AlreadyImported.
    for (ImportNote* note : toEnter) {
        ImportNote& in = *note;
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
    // With retire false, applyEvents only shows what the cancellations would do; a database
    // failure stops the review.
    for (int i = 0; i < run.notes.size(); ++i) {
        if (run.notes.at(i).refused())
            continue;
        if (Status s = applyEvents(run, i, false); !s)
            return s;
    }
    return {};
}

Status InvoiceImportService::write(ImportNote& in)
{
    // Everything for one note is one transaction, and any early return rolls it back when tx is
    // destroyed, leaving neither a payer nor titles behind.
    Transaction tx(m_dtm);
    if (!tx.active())
        return tx.error();
    // Two stations importing notes of the same buyer take turns, so neither
    // enters a title or a payer that the other has just entered.
    auto lock = m_sql.run(QStringLiteral("select pg_advisory_xact_lock(hashtext(:CHAVE))"),
        { { QStringLiteral("CHAVE"), QStringLiteral("varnel.nfe.") + in.newPayer.CPF_CNPJ } });
    if (!lock)
        return lock.error();
    // The note is decided again under the lock, because the review's findings may be stale. A
    // refusal found now stays on the note, nothing is written, and the function still returns
    // success.
    if (Status s = decide(in); !s)
        return s;
    if (in.refused())
        return {};

    QVector<const ImportLine*> toEnter;
    for (const ImportLine& line : in.lines) {
        if (line.action == ImportAction::NewPayer || line.action == ImportAction::ExistingPayer)
            toEnter.append(&line);
    }
    // decideWith gives every non-entered line NewPayer, or every one ExistingPayer, depending on
    // `active`, so the first line's action holds for all of them.
    if (!toEnter.isEmpty() && toEnter.first()->action == ImportAction::NewPayer) {
        PayerStore payers(m_dtm);
        // The lines record the key that insert() returns.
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
    // All of the note's titles go into one insertImported call, under the payer code and number
    // that every entered line shares.
    if (!toEnter.isEmpty()) {
        ImportedDuplicatas titles;
        titles.codSacado = toEnter.first()->codSacado;
        titles.cpfCnpj = toEnter.first()->cpfCnpj;
        titles.notaFiscal = in.note.nNF;
        titles.chaveNfe = in.note.chave;
        titles.emissaoNfe = IssueDate(in.note);
        for (const ImportLine* line : toEnter)
            titles.installments.append({ line->numTitulo, line->vencimento, *line->valor });
        if (Status s = m_titles.insertImported(titles); !s)
            return s;
    }
    // A failed commit is reported in words that tell the user to import again, with the database's
    // text as the detail.
    if (Status s = tx.commit(); !s) {
        return Error { QStringLiteral("a gravação não foi confirmada pelo banco de dados; importe o arquivo de novo "
                                      "(o que já estiver gravado não entra duas vezes)"),
            s.error().fullText() };
    }
    // written is set only after the commit, so a line never reads as done for a rolled-back note.
    for (ImportLine& line : in.lines)
        line.written = line.action == ImportAction::NewPayer || line.action == ImportAction::ExistingPayer;
    return {};
}

void InvoiceImportService::import(ImportRun& run)
{
    // The review may have been left open for long: prepare afresh.
    m_sql.clear();
    m_titles.clearPrepared();
    // Notes are written one at a time. A failure refuses only that note, with the error's detail
    // in parentheses, and the loop goes on to the next note.
    for (ImportNote& in : run.notes) {
        if (!in.toEnter())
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
    // Events run after every note has been written, each file's events with retire true.
    for (int i = 0; i < run.notes.size(); ++i) {
        ImportNote& in = run.notes[i];
        if (in.refused() || in.events.isEmpty())
            continue;
        // A failed cancellation sets the file's refusal text and replaces its event lines with a
        // single line carrying the error.
        if (Status s = applyEvents(run, i, true); !s) {
            m_sql.clear();
            m_titles.clearPrepared();
            const Error& e = s.error();
            in.refusal = QStringLiteral("os títulos da nota cancelada não foram alterados: ")
                + (e.detail.isEmpty() ? e.message : e.message + QStringLiteral(" (") + e.detail + QLatin1Char(')'));
            ImportLine line;
            line.file = fileNameOf(in);
            line.reason = in.refusal;
            in.eventLines = { line };
        }
    }
}

Status InvoiceImportService::applyEvents(ImportRun& run, int file, bool retire)
{
    // Builds one file's event lines. When retire is true, it also retires the open titles of each
    // cancelled note the file owns, then lists each title of the note with what happened to it.
    ImportNote& in = run.notes[file];
    in.eventLines.clear();
    QSet<QString> done; // a file may repeat an event
    for (const NfeEvent& e : in.events) {
        ImportLine base;
        base.file = fileNameOf(in);
        base.nota = NoteNumberOfKey(e.chNFe);
        base.action = ImportAction::EventOnly;
        if (const QString ignored = EventWithoutEffect(e); !ignored.isEmpty()) {
            base.reason = ignored;
            in.eventLines.append(base);
            continue;
        }
        // The key is present because read() recorded every effective event of files that were not
        // refused, and callers skip refused files.
        const ImportCancellation& c = run.cancellations[e.chNFe];
        const QString why = CancelledNoteReason(c.nProt);
        // Only the owning file acts, and only once; every other copy of the cancellation gets a
        // line pointing to that file.
        if (c.file != file || done.contains(e.chNFe)) {
            base.reason
                = QStringLiteral("nada a fazer: o mesmo cancelamento está em %1").arg(fileNameOf(run.notes.at(c.file)));
            in.eventLines.append(base);
            continue;
        }
        done.insert(e.chNFe);

        QSet<int> retired;
        std::optional<Transaction> tx;
        // Each cancellation has its own transaction, and titlesOfNote reads inside it, so the
        // listed statuses already include the retirement just made.
        if (retire) {
            tx.emplace(m_dtm);
            if (!tx->active())
                return tx->error();
            auto r = m_titles.retireOpenTitlesOfNote(e.chNFe);
            if (!r)
                return r.error();
            retired = *r;
        }
        auto titles = m_titles.titlesOfNote(e.chNFe);
        if (!titles)
            return titles.error();
        if (tx) {
            if (Status s = tx->commit(); !s)
                return s;
        }
        for (const Titulo& t : *titles) {
            ImportLine line = base;
            line.nota = t.notaFiscal;
            line.numTitulo = t.numTitulo;
            line.parcela = parcelaOf(t.numTitulo);
            line.vencimento = t.vencimento;
            line.valor = t.valorTitulo;
            line.sacado = t.sacado;
            line.cpfCnpj = t.cpfCnpj;
            line.codSacado = t.codSacado.value_or(0);
            line.reason = why;
            // Titles retired just now are done, and open ones (status A, seen during review) would
            // be retired. E titles are in a remittance, stay untouched and report its number; any
            // other status stays EventOnly as already excluded.
            if (retired.contains(t.codTitulo)) {
                line.action = ImportAction::RetireCancelled;
                line.written = true;
            } else if (t.status == QLatin1String("A")) {
                line.action = ImportAction::RetireCancelled;
            } else if (t.status == QLatin1String("E")) {
                line.action = ImportAction::SentCancelled;
                line.remessa = t.remessa.value_or(0);
            } else {
                line.reason = QStringLiteral("já excluída: ") + why;
            }
            in.eventLines.append(line);
        }
        // With no titles, the line says why nothing is done: the note was never imported, or it
        // sits in another file of this import and is not entered. In its own file, the note's
        // Cancelled lines already say it.
        if (!titles->isEmpty())
            continue;
        // No title has the note's key: the note is in this import (and is
        // not entered), or it was never imported.
        const auto note = std::find_if(run.notes.cbegin(), run.notes.cend(),
            [&](const ImportNote& n) { return n.hasNote && !n.refused() && n.note.chave == e.chNFe; });
        if (note == run.notes.cend())
            base.reason = QStringLiteral("nada a fazer: nota não importada (%1)").arg(why);
        else if (note != run.notes.cbegin() + file)
            base.reason = QStringLiteral("nada a fazer: %1; a nota, em %2, não é incluída").arg(why, fileNameOf(*note));
        else
            continue; // the note's own lines say it
        in.eventLines.append(base);
    }
    return {};
}

QStringList ImportSummary(const ImportRun& run)
{
    const ImportTotals t = run.totals();
    // These four lines always appear, followed by one line for each non-zero count of cancellation
    // outcomes.
    QStringList lines {
        QStringLiteral("Títulos incluídos: %1 (R$ %2)").arg(t.titles).arg(FormatAmount(t.amount)),
        QStringLiteral("Sacados incluídos: %1").arg(t.newPayers),
        QStringLiteral("Duplicatas já importadas, ignoradas: %1").arg(t.alreadyImported),
        QStringLiteral("Arquivos recusados: %1 de %2").arg(t.refusedFiles).arg(t.files),
    };
    if (t.cancelledNotes > 0)
        lines << QStringLiteral("Notas canceladas, não incluídas: %1").arg(t.cancelledNotes);
    if (t.retired > 0)
        lines << QStringLiteral("Títulos de notas canceladas excluídos: %1").arg(t.retired);
    if (t.sentCancelled > 0)
        lines << QStringLiteral("Títulos de notas canceladas já enviados, não alterados: %1").arg(t.sentCancelled);
    if (t.eventsWithoutEffect > 0)
        lines << QStringLiteral("Eventos sem efeito: %1").arg(t.eventsWithoutEffect);
    return lines;
}

QStringList SentCancelledWarning(const ImportRun& run)
{
    // Titles left alone because they were already sent are grouped by remittance number in
    // ascending order, one line per remittance after the heading; the result is empty when there
    // are none.
    QMap<int, QStringList> byRemittance;
    for (const ImportLine& line : run.lines()) {
        if (line.action == ImportAction::SentCancelled)
            byRemittance[line.remessa] << QStringLiteral("%1 (%2)").arg(line.numTitulo, line.reason);
    }
    if (byRemittance.isEmpty())
        return {};
    QStringList text { QStringLiteral("Atenção: títulos de notas canceladas já foram enviados à factoring e não "
                                      "foram alterados. Avise a factoring:") };
    for (auto it = byRemittance.cbegin(); it != byRemittance.cend(); ++it)
        text << QStringLiteral("Remessa %1: %2").arg(it.key()).arg(it.value().join(QStringLiteral(", ")));
    return text;
}
