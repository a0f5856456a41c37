#include "remittance/RemittanceService.h"

#include "common/DocumentNumber.h"
#include "common/ProgramFolder.h"
#include "data/ParametersRecord.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "remittance/ExportFileWriter.h"
#include "remittance/RemittanceSql.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

namespace {

QString cut(const QVariant& v, int width)
{
    return v.toString().left(width);
}

std::optional<QString> optionalText(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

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

Result<QVector<PayerChoice>> RemittanceService::payers()
{
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT \"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\" FROM varnel.sacado "
                       "ORDER BY \"NOME_SACADO\", \"COD_SACADO\""));
    if (!q)
        return q.error();
    QVector<PayerChoice> out;
    while (q->next())
        out.append({ q->value(0).toInt(), q->value(1).toString(), q->value(2).toString() });
    return out;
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
    QVector<SelectionRow> rows;
    while (q->next()) {
        SelectionRow r;
        r.COD_TITULO = q->value(0).toInt();
        r.NUM_TITULO = cut(q->value(1), 10);
        r.TIPO_TITULO = cut(q->value(2), 2);
        r.DATA_ENTRADA = q->value(3).toDate();
        r.VENCIMENTO = q->value(4).toDate();
        r.COD_SACADO = cut(q->value(5), 18);
        r.COMP = cut(q->value(6), 3);
        r.NOTA_FISCAL = cut(q->value(7), 10);
        r.AGENCIA = cut(q->value(8), 5);
        r.BANCO = cut(q->value(9), 3);
        r.CHEQUE = cut(q->value(10), 15);
        r.C3 = cut(q->value(11), 2);
        r.CONTA = cut(q->value(12), 15);
        r.STATUS = cut(q->value(13), 1);
        if (!q->value(14).isNull())
            r.VALOR_TITULO = q->value(14).toDouble();
        rows.append(r);
    }
    return rows;
}

Result<Remittance> RemittanceService::generate(const QList<int>& codes, const QDate& today)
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

    Transaction tx(m_dtm);
    if (!tx.active())
        return tx.error();
    QSqlDatabase db = tx.database();

    // 1. The new remittance number, from the database's own counter.
    auto counter = RunSql(m_dtm, db, QString::fromLatin1(RemittanceSql::RaiseCounter));
    if (!counter)
        return counter.error();
    // Without the company's row there is no CNPJ to name the file after and
    // nothing the factoring company could tell the remittance by.
    if (!counter->next())
        return Error { QStringLiteral("Os dados da empresa não estão cadastrados. Informe-os em Configurações "
                                      "antes de gerar arquivos.") };
    Remittance result;
    result.number = counter->value(0).toInt();
    const QString cnpj = counter->value(1).toString();

    // 2. The titles, only those still open.
    auto marked = RunSql(m_dtm, db, QString::fromLatin1(RemittanceSql::MarkTitles),
        { { QStringLiteral("remessa"), result.number }, { QStringLiteral("data_remessa"), today },
            { QStringLiteral("codes"), codesParam } });
    if (!marked)
        return marked.error();
    QSet<int> markedCodes;
    while (marked->next())
        markedCodes.insert(marked->value(0).toInt());
    if (markedCodes.size() != unique.size()) {
        QList<int> missing;
        for (int c : unique) {
            if (!markedCodes.contains(c))
                missing.append(c);
        }
        QStringList names;
        auto which = RunSql(m_dtm, db,
            QStringLiteral("SELECT \"COD_TITULO\", \"NUM_TITULO\" FROM varnel.titulo "
                           "WHERE \"COD_TITULO\" = ANY(CAST(:codes AS integer[]))"),
            { { QStringLiteral("codes"), IntArrayLiteral(missing) } });
        QHash<int, QString> numbers;
        if (which) {
            while (which->next())
                numbers.insert(which->value(0).toInt(), which->value(1).toString());
        }
        for (int c : missing)
            names << (numbers.contains(c) ? numbers.value(c) : QStringLiteral("de código %1").arg(c));
        return Error { titlesNoLongerOpen(names) };
    }

    // 3. The export rows, one statement for all of them.
    auto rowsQuery = RunSql(
        m_dtm, db, QString::fromLatin1(RemittanceSql::ExportRows), { { QStringLiteral("codes"), codesParam } });
    if (!rowsQuery)
        return rowsQuery.error();
    QVector<ExportRow> rows;
    rows.reserve(unique.size());
    while (rowsQuery->next()) {
        const QSqlQuery& q = *rowsQuery;
        ExportRow r;
        r.NOME_SACADO = optionalText(q.value(0));
        r.CPF_CNPJ = optionalText(q.value(1));
        r.ENDERECO = optionalText(q.value(2));
        r.BAIRRO = optionalText(q.value(3));
        r.CEP = optionalText(q.value(4));
        r.CIDADE = optionalText(q.value(5));
        r.ESTADO = optionalText(q.value(6));
        r.FONE = optionalText(q.value(7));
        r.NUM_TITULO = optionalText(q.value(8));
        r.TIPO_TITULO = optionalText(q.value(9));
        r.DATA_ENTRADA = optionalDate(q.value(10));
        r.VENCIMENTO = optionalDate(q.value(11));
        if (!q.value(12).isNull())
            r.VALOR_TITULO = q.value(12).toDouble();
        r.NOTA_FISCAL = optionalText(q.value(13));
        rows.append(r);
    }
    rowsQuery->finish();
    result.titles = int(rows.size());

    // 4. The file, hidden until complete.
    const QString folder = PendentesFolder();
    const QString fileName = ExportFileWriter::FileName(cnpj, result.number);
    auto temporary = ExportFileWriter::WriteTemporary(folder, fileName, ExportFileWriter::Build(rows));
    if (!temporary)
        return temporary.error();
    result.filePath = QDir(folder).filePath(fileName);

    // 5. In place just before the commit; away again if the commit fails.
    if (Status moved = ExportFileWriter::MoveIntoPlace(*temporary, result.filePath); !moved) {
        QFile::remove(*temporary);
        return moved.error();
    }
    if (Status committed = tx.commit(); !committed) {
        QFile::remove(result.filePath);
        return committed.error();
    }

    // The shared record shows the new counter; the remittance stands even if
    // this read fails (the next opening reads it again).
    (void)m_dtm.qyParametros().refresh();
    return result;
}
