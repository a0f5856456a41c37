// varnel-cli gerar-arquivo: the selection window's search and generation in
// one go, with every listed title.

#include "cli/CliContext.h"
#include "common/DocumentNumber.h"
#include "remittance/RemittanceService.h"

#include <QDate>
#include <QDir>

namespace {

// AAAA-MM-DD, or an invalid date.
QDate parseDay(const QString& text)
{
    // The layout is strict: any other layout, or a month of 13, gives an invalid QDate, which the
    // caller turns into status 2.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Exits with 2 on bad arguments (a missing or malformed date, a rejected payer number) and with 1
// when the connection, search or generation fails or nothing is found. It exits with 0 only after
// printing the generated file's path.
int runGerarArquivo(CliContext& cli)
{
    const QString startText = cli.option(QStringLiteral("--inicio"));
    const QString endText = cli.option(QStringLiteral("--fim"));
    if (startText.isEmpty()) {
        cli.err() << "Informe a Data Inicial!" << Qt::endl;
        return 2;
    }
    if (endText.isEmpty()) {
        cli.err() << "Informe a Data Final!" << Qt::endl;
        return 2;
    }
    const QDate start = parseDay(startText);
    const QDate end = parseDay(endText);
    if (!start.isValid() || !end.isValid()) {
        cli.err() << "Data inválida: use o formato AAAA-MM-DD." << Qt::endl;
        return 2;
    }
    // The payer's number may be given with or without its punctuation.
    const QString document = StripPunctuation(cli.option(QStringLiteral("--sacado")));
    // An empty payer number skips the check and is passed on empty to the search.
    if (!document.isEmpty()) {
        const DocumentCheck check = DocumentNumberCheck(document);
        if (!check.valid()) {
            cli.err() << check.message << Qt::endl;
            return 2;
        }
    }

    // A null connection ends with status 1, and nothing is printed here.
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    RemittanceService service(*dtm);
    auto rows = service.searchOpenTitles(start, end, document);
    if (!rows) {
        cli.err() << rows.error().fullText() << Qt::endl;
        return 1;
    }
    if (rows->isEmpty()) {
        cli.err() << "Não Existe Títulos com os Dados Informados!" << Qt::endl;
        return 1;
    }
    // Every title the search returns goes into the file, since there is no selection step.
    QList<int> codes;
    for (const SelectionRow& row : *rows)
        codes.append(row.COD_TITULO);
    GenerationOptions options;
    options.termo = cli.option(QStringLiteral("--termo"));
    // The remittance is generated with today's date, not the end of the searched period.
    auto remittance = service.generate(codes, QDate::currentDate(), options);
    if (!remittance) {
        cli.err() << "Erro ao gerar arquivo" << Qt::endl << remittance.error().fullText() << Qt::endl;
        return 1;
    }
    cli.out() << QDir::toNativeSeparators(remittance->filePath) << Qt::endl;
    return 0;
}
