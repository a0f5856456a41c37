#include "remittance/RemittanceService.h"

#include "common/DocumentNumber.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/TestHook.h"
#include "data/ParametersRecord.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "remittance/ExportFileWriter.h"
#include "remittance/ExportLayout.h"
#include "remittance/LocalFiles.h"
#include "remittance/PendingFiles.h"
#include "remittance/RemittanceSql.h"
#include "remittance/cnab/Cnab444Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

namespace {

// The file as the disk holds it, read back through a new handle.
Result<QByteArray> readBack(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error { QStringLiteral("Não foi possível ler de volta o arquivo gerado %1: %2")
                           .arg(QDir::toNativeSeparators(path), f.errorString()) };
    return f.readAll();
}

QString cut(const QVariant& v, int width)
{
    return v.toString().left(width);
}

// The text columns of a selection row with their members and the widths
// the list keeps of them.
struct SelectionText {
    const char* name;
    QString SelectionRow::*member;
    int width;
};
constexpr SelectionText kSelectionTexts[] = {
    { "NUM_TITULO", &SelectionRow::NUM_TITULO, 10 },
    { "TIPO_TITULO", &SelectionRow::TIPO_TITULO, 2 },
    { "CPF_CNPJ", &SelectionRow::COD_SACADO, 18 },
    { "COMP", &SelectionRow::COMP, 3 },
    { "NOTA_FISCAL", &SelectionRow::NOTA_FISCAL, 10 },
    { "AGENCIA", &SelectionRow::AGENCIA, 5 },
    { "BANCO", &SelectionRow::BANCO, 3 },
    { "CHEQUE", &SelectionRow::CHEQUE, 15 },
    { "C3", &SelectionRow::C3, 2 },
    { "CONTA", &SelectionRow::CONTA, 15 },
    { "STATUS", &SelectionRow::STATUS, 1 },
};

std::optional<QString> optionalText(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// The text columns of an export row with their members.
struct ExportText {
    const char* name;
    std::optional<QString> ExportRow::*member;
};
constexpr ExportText kExportTexts[] = {
    { "NOME_SACADO", &ExportRow::NOME_SACADO },
    { "CPF_CNPJ", &ExportRow::CPF_CNPJ },
    { "ENDERECO", &ExportRow::ENDERECO },
    { "BAIRRO", &ExportRow::BAIRRO },
    { "CEP", &ExportRow::CEP },
    { "CIDADE", &ExportRow::CIDADE },
    { "ESTADO", &ExportRow::ESTADO },
    { "FONE", &ExportRow::FONE },
    { "NUM_TITULO", &ExportRow::NUM_TITULO },
    { "TIPO_TITULO", &ExportRow::TIPO_TITULO },
    { "NOTA_FISCAL", &ExportRow::NOTA_FISCAL },
};

// "yyyy-MM-dd HHmmss" as the export query writes it.
std::optional<ExportDate> optionalDate(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    const QString s = v.toString();
    ExportDate d;
    d.date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    d.time = QTime::fromString(s.mid(11, 6), QStringLiteral("HHmmss"));
    if (!d.time.isValid())
        d.time = QTime(0, 0);
    return d;
}

// The numbers of these titles, for a message; a code where the row is gone.
QStringList titleNames(TDTM& dtm, QSqlDatabase db, const QList<int>& codes)
{
    QHash<int, QString> numbers;
    auto which = RunSql(dtm, db,
        QStringLiteral("SELECT \"COD_TITULO\", \"NUM_TITULO\" FROM varnel.titulo "
                       "WHERE \"COD_TITULO\" = ANY(CAST(:codes AS integer[]))"),
        { { QStringLiteral("codes"), IntArrayLiteral(codes) } });
    if (which) {
        while (which->next())
            numbers.insert(which->value(0).toInt(), which->value(1).toString());
    }
    QStringList names;
    for (int c : codes)
        names << (numbers.contains(c) ? numbers.value(c) : QStringLiteral("de código %1").arg(c));
    return names;
}

// The titles among the codes whose COD_SACADO names no payer row.
QList<int> orphanTitles(TDTM& dtm, QSqlDatabase db, const QString& codes)
{
    QList<int> out;
    auto q = RunSql(dtm, db,
        QStringLiteral("SELECT T.\"COD_TITULO\" FROM varnel.titulo T WHERE T.\"COD_TITULO\" = ANY(CAST(:codes AS "
                       "integer[])) AND NOT EXISTS (SELECT 1 FROM varnel.sacado S WHERE S.\"COD_SACADO\" = "
                       "T.\"COD_SACADO\") ORDER BY T.\"COD_TITULO\""),
        { { QStringLiteral("codes"), codes } });
    if (q) {
        while (q->next())
            out.append(q->value(0).toInt());
    }
    return out;
}

QString withoutPayer(const QStringList& names)
{
    if (names.size() == 1)
        return QStringLiteral("O título %1 não tem um sacado cadastrado. Nenhum arquivo foi gerado.")
            .arg(names.first());
    return QStringLiteral("Os títulos %1 não têm um sacado cadastrado. Nenhum arquivo foi gerado.")
        .arg(names.join(QStringLiteral(", ")));
}

// A retired payer has no number: the factoring company could not tell
// whom to charge.
QString payerWithoutNumber(const QStringList& names)
{
    if (names.size() == 1)
        return QStringLiteral("O sacado do título %1 não tem CPF/CNPJ (foi excluído). Nenhum arquivo foi gerado.")
            .arg(names.first());
    return QStringLiteral("Os sacados dos títulos %1 não têm CPF/CNPJ (foram excluídos). Nenhum arquivo foi gerado.")
        .arg(names.join(QStringLiteral(", ")));
}

QString titlesNoLongerOpen(const QStringList& names)
{
    if (names.size() == 1)
        return QStringLiteral("O título %1 não está mais em aberto: foi enviado ou alterado em outra estação. "
                              "Nenhum arquivo foi gerado.")
            .arg(names.first());
    return QStringLiteral("Os títulos %1 não estão mais em aberto: foram enviados ou alterados em outra estação. "
                          "Nenhum arquivo foi gerado.")
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace

QString RemittanceService::noTitleChosenMessage()
{
    return QStringLiteral("Nenhum Título Marcado para Gerar Arquivo!");
}

Result<QVector<SelectionRow>> RemittanceService::searchOpenTitles(
    const QDate& start, const QDate& end, const QString& payerDocument)
{
    QVariantMap params = { { QStringLiteral("datacad1"), start }, { QStringLiteral("datacad2"), end } };
    QString payerLine = QStringLiteral(" where 0=0 ");
    if (!payerDocument.isEmpty()) {
        // A number that no payer holds selects nothing; punctuation, given
        // or stored by an older version, does not count.
        payerLine = QStringLiteral(" where \"COD_SACADO\" = (select \"COD_SACADO\" from varnel.sacado "
                                   "where %1 = :CPF_CNPJ order by \"COD_SACADO\" limit 1) ")
                        .arg(StrippedDocumentSql(QStringLiteral("\"CPF_CNPJ\"")));
        params.insert(QStringLiteral("CPF_CNPJ"), StripPunctuation(payerDocument));
    }
    const QString sql = QStringLiteral("select \"COD_TITULO\", \"NUM_TITULO\", \"TIPO_TITULO\", "
                                       "cast(\"DATA_ENTRADA\" as date), cast(\"VENCIMENTO\" as date), \"CPF_CNPJ\", "
                                       "\"COMP\", \"NOTA_FISCAL\", \"AGENCIA\", \"BANCO\", \"CHEQUE\", \"C3\", "
                                       "\"CONTA\", \"STATUS\", \"VALOR_TITULO\" from varnel.titulo\n")
        + payerLine
        + QStringLiteral("\n   and \"STATUS\" = 'A' \n"
                         "   and (cast(\"DATA_ENTRADA\" as date) between :datacad1 and :datacad2 )");
    auto q = RunSql(m_dtm, sql, params);
    if (!q)
        return q.error();
    // Each column's position is looked up once, then read row by row.
    const QSqlRecord record = q->record();
    QVector<int> text;
    for (const SelectionText& c : kSelectionTexts)
        text.append(record.indexOf(QLatin1String(c.name)));
    const int key = record.indexOf(QStringLiteral("COD_TITULO"));
    const int entrada = record.indexOf(QStringLiteral("DATA_ENTRADA"));
    const int vencimento = record.indexOf(QStringLiteral("VENCIMENTO"));
    const int valor = record.indexOf(QStringLiteral("VALOR_TITULO"));
    QVector<SelectionRow> rows;
    while (q->next()) {
        SelectionRow r;
        r.COD_TITULO = q->value(key).toInt();
        for (qsizetype i = 0; i < text.size(); ++i)
            r.*(kSelectionTexts[i].member) = cut(q->value(text.at(i)), kSelectionTexts[i].width);
        r.DATA_ENTRADA = q->value(entrada).toDate();
        r.VENCIMENTO = q->value(vencimento).toDate();
        if (!q->value(valor).isNull())
            r.VALOR_TITULO = q->value(valor).toDouble();
        rows.append(r);
    }
    return rows;
}

Result<Remittance> RemittanceService::generate(
    const QList<int>& codes, const QDate& today, const GenerationOptions& options)
{
    QList<int> unique;
    QSet<int> seen;
    for (int c : codes) {
        if (!seen.contains(c)) {
            seen.insert(c);
            unique.append(c);
        }
    }
    if (unique.isEmpty())
        return Error { noTitleChosenMessage() };
    const QString codesParam = IntArrayLiteral(unique);

    // The layout and its settings, before anything is touched.
    auto chosen = LayoutFromSettings(IniFile(SettingsFilePath()));
    if (!chosen)
        return chosen.error();
    const ExportLayout& layout = **chosen;
    const bool cnab = layout.name() != QLatin1String("xml");
    const QString termo = options.termo.trimmed();
    if (termo.size() > kTermoLength)
        return Error { QStringLiteral("O número do termo de cessão tem %1 caracteres; o arquivo leva no máximo %2. "
                                      "Nenhum arquivo foi gerado.")
                           .arg(termo.size())
                           .arg(kTermoLength),
            {}, ErrorKind::RefusedByRule };

    // What an interrupted generation left behind is settled first, so that
    // its number and its file are known before a new one is taken.
    if (auto settled = PendingFiles::SettleInterrupted(m_dtm, m_lockWait); !settled)
        return settled.error();

    Transaction tx(m_dtm);
    if (!tx.active())
        return tx.error();
    QSqlDatabase db = tx.database();
    const auto failed = [](const Error& e) {
        return PendingFiles::IsLockTimeout(e) ? Error { PendingFiles::AnotherStationGeneratingMessage() } : e;
    };
    // Another station's generation holds the counter (or a title) until it
    // commits: wait for it, but not forever.
    if (auto set = RunSql(m_dtm, db, QStringLiteral("SET LOCAL lock_timeout = %1").arg(m_lockWait.count())); !set)
        return set.error();

    // 1. The new remittance number, from the database's own counter.
    TestPausePoint("before-counter");
    auto counter = RunSql(m_dtm, db, QString::fromLatin1(RemittanceSql::RaiseCounter));
    if (!counter)
        return failed(counter.error());
    // Without the company's row there is no CNPJ to name the file after and
    // nothing the factoring company could tell the remittance by.
    if (!counter->next())
        return Error { QStringLiteral("Os dados da empresa não estão cadastrados. Informe-os em Configurações "
                                      "antes de gerar arquivos.") };
    Remittance result;
    result.number = counter->value(0).toInt();
    result.layout = layout.name();
    const QString cnpj = counter->value(1).toString();
    RemittanceBatch batch;
    batch.remessa = result.number;
    batch.date = today;
    batch.CNPJ_EMPRESA = cnpj;
    batch.NOME_EMPRESA = counter->value(2).toString();
    batch.termo = termo;
    if (!ExportFileWriter::NamesAFile(cnpj))
        return Error { QStringLiteral("O CNPJ da empresa (%1) não pode dar nome ao arquivo: ele deve ter apenas "
                                      "letras e números. Corrija-o em Configurações antes de gerar arquivos.")
                           .arg(cnpj.trimmed()) };

    // 2. The titles, only those still open.
    auto marked = RunSql(m_dtm, db, QString::fromLatin1(RemittanceSql::MarkTitles),
        { { QStringLiteral("remessa"), result.number }, { QStringLiteral("data_remessa"), today },
            { QStringLiteral("codes"), codesParam } });
    if (!marked)
        return failed(marked.error());
    QSet<int> markedCodes;
    while (marked->next())
        markedCodes.insert(marked->value(0).toInt());
    if (markedCodes.size() != unique.size()) {
        QList<int> missing;
        for (int c : unique) {
            if (!markedCodes.contains(c))
                missing.append(c);
        }
        return Error { titlesNoLongerOpen(titleNames(m_dtm, db, missing)) };
    }
    TestPausePoint("after-marks");

    // 3. The export rows, one statement for all of them.
    auto rowsQuery = RunSql(
        m_dtm, db, QString::fromLatin1(RemittanceSql::ExportRows), { { QStringLiteral("codes"), codesParam } });
    if (!rowsQuery)
        return rowsQuery.error();
    QVector<RemittanceTitle>& rows = batch.titles;
    rows.reserve(unique.size());
    QStringList withoutNumber;
    // Each column's position is looked up once, then read row by row.
    const QSqlRecord record = rowsQuery->record();
    QVector<int> text;
    for (const ExportText& c : kExportTexts)
        text.append(record.indexOf(QLatin1String(c.name)));
    const auto column = [&record](const char* name) { return record.indexOf(QLatin1String(name)); };
    const int entrada = column("DATA_ENTRADA");
    const int vencimento = column("VENCIMENTO");
    const int valor = column("VALOR_TITULO");
    const int key = column("COD_TITULO");
    const int banco = column("BANCO");
    const int chave = column("CHAVE_NFE");
    const int emissao = column("EMISSAO_NFE");
    while (rowsQuery->next()) {
        const QSqlQuery& q = *rowsQuery;
        RemittanceTitle t;
        ExportRow& r = t.row;
        for (qsizetype i = 0; i < text.size(); ++i)
            r.*(kExportTexts[i].member) = optionalText(q.value(text.at(i)));
        r.DATA_ENTRADA = optionalDate(q.value(entrada));
        r.VENCIMENTO = optionalDate(q.value(vencimento));
        if (!q.value(valor).isNull())
            r.VALOR_TITULO = q.value(valor).toDouble();
        t.COD_TITULO = q.value(key).toInt();
        t.BANCO = q.value(banco).toString();
        t.CHAVE_NFE = q.value(chave).toString();
        t.EMISSAO_NFE = QDate::fromString(q.value(emissao).toString(), QStringLiteral("yyyy-MM-dd"));
        if (r.CPF_CNPJ.value_or(QString()).trimmed().isEmpty())
            withoutNumber << r.NUM_TITULO.value_or(QString());
        rows.append(t);
    }
    rowsQuery->finish();
    // The custodian reads the titles in the order of their codes; the XML
    // file keeps the order it always had.
    if (cnab)
        std::sort(rows.begin(), rows.end(),
            [](const RemittanceTitle& a, const RemittanceTitle& b) { return a.COD_TITULO < b.COD_TITULO; });
    // Every title marked is in the file, once: a title whose payer row is
    // missing would otherwise be sent without ever reaching the factoring
    // company.
    if (rows.size() != unique.size())
        return Error { withoutPayer(titleNames(m_dtm, db, orphanTitles(m_dtm, db, codesParam))) };
    if (!withoutNumber.isEmpty())
        return Error { payerWithoutNumber(withoutNumber), {}, ErrorKind::RefusedByRule };
    result.titles = int(rows.size());

    // 4. The file's name must be free: a counter moved back (a restored
    // database, a hand edit) would otherwise give a name already used.
    const QString folder = PendentesFolder();
    const auto taken = [&folder](const QString& name) {
        return LocalFiles::EntryExists(QDir(folder).filePath(name))
            || LocalFiles::EntryExists(QDir(EnviadosFolder()).filePath(name));
    };
    if (cnab) {
        // The file numbers, while this generation holds the counter; a day's
        // name still in the folders from a year before is passed over.
        auto next = RunSql(m_dtm, db, QString::fromLatin1(RemittanceSql::NextCnabNumbers),
            { { QStringLiteral("prefix"), Cnab444Writer::FileName(today, 1).left(6) + QLatin1Char('%') },
                { QStringLiteral("dia"), today } });
        if (!next)
            return failed(next.error());
        if (!next->next())
            return Error { QStringLiteral("Não foi possível ler o sequencial dos arquivos CNAB 444.") };
        batch.fileSequence = next->value(0).toInt();
        batch.daySequence = next->value(1).toInt();
        while (batch.daySequence < 99 && taken(layout.fileName(batch)))
            ++batch.daySequence;
    }
    const QString fileName = layout.fileName(batch);
    for (const QString& where : { folder, EnviadosFolder() }) {
        if (LocalFiles::EntryExists(QDir(where).filePath(fileName)))
            return Error { QStringLiteral("Já existe o arquivo %1. O número de remessa %2 já foi usado; "
                                          "nenhum arquivo foi gerado.")
                               .arg(QDir::toNativeSeparators(QDir(where).filePath(fileName)))
                               .arg(result.number) };
    }

    // 5. The remittance record, whose token only this transaction knows.
    const QString token = PendingFiles::NewToken();
    auto recorded = RunSql(m_dtm, db, QString::fromLatin1(RemittanceSql::InsertRecord),
        { { QStringLiteral("remessa"), result.number }, { QStringLiteral("token"), token },
            { QStringLiteral("estacao"), m_dtm.settings().station.left(63) }, { QStringLiteral("arquivo"), fileName },
            { QStringLiteral("codes"), codesParam }, { QStringLiteral("leiaute"), layout.name() },
            { QStringLiteral("sequencial_arquivo"),
                cnab ? QVariant(batch.fileSequence) : QVariant(QMetaType(QMetaType::Int)) },
            { QStringLiteral("termo"),
                cnab && !termo.isEmpty() ? QVariant(termo) : QVariant(QMetaType(QMetaType::QString)) } });
    if (!recorded) {
        // A counter moved back gives a number whose record exists.
        if (recorded.error().is(ErrorKind::RefusedByRule))
            return Error {
                QStringLiteral("O número de remessa %1 já foi usado; nenhum arquivo foi gerado.").arg(result.number),
                recorded.error().fullText(), ErrorKind::RefusedByRule
            };
        return failed(recorded.error());
    }

    // 6. The file, complete and on disk but hidden under the record's token,
    // before the commit: from here on a crash leaves a hidden file that the
    // next generation or sending settles by asking for that record.
    auto bytes = layout.build(batch);
    if (!bytes)
        return bytes.error();
    auto hidden = PendingFiles::WriteHidden(folder, fileName, token, *bytes);
    if (!hidden)
        return hidden.error();
    result.filePath = QDir(folder).filePath(fileName);

    // 6a. The file as the receiving side will read it: from the disk, whole.
    auto written = readBack(*hidden);
    if (!written) {
        QFile::remove(*hidden);
        return written.error();
    }
    if (const QVector<LayoutFinding> findings = layout.check(*written); !findings.isEmpty()) {
        QFile::remove(*hidden);
        return CheckFailed(layout, batch, findings);
    }

    TestPausePoint("before-commit");
    if (Status committed = tx.commit(); !committed) {
        // A server that answered refused the remittance: it does not exist.
        // Without an answer it may exist: the file stays hidden until the
        // database can be asked.
        if (RunSql(m_dtm, db, QStringLiteral("SELECT 1"))) {
            QFile::remove(*hidden);
            return committed.error();
        }
        return Error { QStringLiteral("A conexão com o banco de dados caiu durante a confirmação da remessa %1, "
                                      "e não se sabe se ela foi gravada. O arquivo %2 fica guardado: será colocado "
                                      "em Pendentes ou descartado na próxima geração ou no próximo envio.")
                           .arg(result.number)
                           .arg(fileName),
            committed.error().fullText() };
    }
    TestPausePoint("after-commit");

    // 7. The remittance exists: its file takes its name.
    if (Status published = PendingFiles::Publish(*hidden, result.filePath); !published)
        return Error { QStringLiteral("A remessa %1 foi gravada, mas o arquivo %2 ainda não está em Pendentes. "
                                      "Ele será colocado lá na próxima geração ou no próximo envio.")
                           .arg(result.number)
                           .arg(fileName),
            published.error().message };
    TestPausePoint("after-rename");

    // The shared record shows the new counter; the remittance stands even if
    // this read fails (the next opening reads it again).
    (void)m_dtm.qyParametros().refresh();
    return result;
}
