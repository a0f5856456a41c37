// varnel-cli importar-nfe: the title screen's NF-e import without the
// review, one line per duplicata.

#include "cli/CliContext.h"
#include "common/BrazilianFormat.h"
#include "invoices/InvoiceImport.h"

int runImportarNfe(CliContext& cli)
{
    // Every argument after the command name is taken as an XML path. No options are accepted, so
    // any argument starting with "--" is refused below before the database is opened.
    const QStringList files = cli.args().mid(1);
    if (files.isEmpty()) {
        cli.err() << "Informe os arquivos XML das notas: varnel-cli importar-nfe ARQUIVO.xml..." << Qt::endl;
        return 2;
    }
    for (const QString& f : files) {
        if (f.startsWith(QLatin1String("--"))) {
            cli.err() << "Opção desconhecida: " << f << Qt::endl;
            return 2;
        }
    }
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    InvoiceImportService service(*dtm);
    auto run = service.read(files);
    if (!run) {
        cli.err() << run.error().fullText() << Qt::endl;
        return 1;
    }
    // Each duplicata's outcome is reported from run's lines after the import. It is one line of
    // fields joined by two spaces, and empty or missing fields are left out.
    service.import(*run);
    for (const ImportLine& l : run->lines()) {
        QStringList fields { l.file };
        if (!l.nota.isEmpty())
            fields << QStringLiteral("NF %1").arg(l.nota);
        if (!l.parcela.isEmpty())
            fields << QStringLiteral("parcela %1").arg(l.parcela);
        if (l.vencimento.isValid())
            fields << QStringLiteral("venc. %1").arg(FormatDate(l.vencimento));
        // valor is optional, so an unread amount drops the "R$" field instead of printing zero.
        if (l.valor)
            fields << QStringLiteral("R$ %1").arg(FormatAmount(*l.valor));
        if (!l.sacado.isEmpty())
            fields << l.sacado;
        fields << ImportActionText(l);
        cli.out() << fields.join(QStringLiteral("  ")) << Qt::endl;
    }
    for (const QString& line : ImportSummary(*run))
        cli.out() << line << Qt::endl;
    // Titles of a cancelled note that the factoring company already holds:
    // the one thing the user must act on.
    const QStringList warning = SentCancelledWarning(*run);
    for (const QString& line : warning)
        cli.err() << line << Qt::endl;
    // A refused file outranks the warning: it gives 1 even when the warning was printed. Otherwise
    // 3 signals the cancelled-note warning and 0 a clean run.
    if (run->totals().refusedFiles > 0)
        return 1;
    return warning.isEmpty() ? 0 : 3;
}
