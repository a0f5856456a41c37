/*
 * Sends the pending remittance files through FtpSender and writes one stdout line per file as each
 * finishes. The sender is given RemittanceRecords over a data module owned by this function. After
 * sendPending returns, any unsettled-files warning and any stopping error go to stderr. Files
 * listed but never tried are then reported, and the exit status comes from allSent.
 */
#include "cli/EnviarCommand.h"

#include "cli/CliContext.h"
#include "data/TDTM.h"
#include "remittance/FtpSender.h"
#include "remittance/PendingFiles.h"
#include "remittance/RemittanceRecords.h"

#include <QLocale>

// Exit status 0 when Pendentes was emptied of what it held at the start
// (nothing pending counts), 1 otherwise. The database settles the files of
// interrupted generations and keeps each remittance's record of what the
// server has.
int runEnviar(CliContext& cli)
{
    // A data module of its own, rather than the context's connectedDtm, handed to the records
    // below.
    TDTM dtm;

    using Kind = FtpFileOutcome::Kind;
    // The failure in the user's words, then the client's or server's own.
    auto reason = [](const FtpFileOutcome& o) {
        // Explanation E with error R gives "E Resposta: R"; with no explanation, only R.
        return o.explanation.isEmpty() ? o.error : o.explanation + QStringLiteral(" Resposta: ") + o.error;
    };
    FtpSender::Callbacks callbacks;
    // Captures by reference, which is valid because sendPending runs to completion within this
    // function.
    callbacks.fileFinished = [&cli, &reason](const FtpFileOutcome& o) {
        switch (o.kind) {
        case Kind::Sent:
            cli.out() << "Enviado: " << o.name << Qt::endl;
            return;
        case Kind::ConnectionFailed:
            cli.out() << "Pendente: " << o.name << " (erro na conexão FTP: " << reason(o) << ")" << Qt::endl;
            return;
        case Kind::FolderFailed:
            cli.out() << "Pendente: " << o.name << " (pasta remota: " << reason(o) << ")" << Qt::endl;
            return;
        case Kind::UploadFailed:
            cli.out() << "Pendente: " << o.name << " (erro no envio: " << reason(o) << ")" << Qt::endl;
            return;
        case Kind::AlreadySent:
            cli.out() << "Pendente: " << o.name << " (já existe um arquivo com este nome em Enviados)" << Qt::endl;
            return;
        case Kind::AlreadyStored:
            cli.out() << "Já no servidor: " << o.name << " (remessa confirmada em "
                      << QLocale().toString(o.storedAt, QLocale::ShortFormat)
                      << "; movido para Enviados sem novo envio)" << Qt::endl;
            return;
        case Kind::NotRegular:
            cli.out() << "Ignorado: " << o.name << " (" << o.error << ")" << Qt::endl;
            return;
        case Kind::NotMovable:
        case Kind::RecordUnknown:
            cli.out() << "Pendente: " << o.name << " (" << o.error << ")" << Qt::endl;
            return;
        case Kind::NotMoved:
            cli.out() << "Pendente: " << o.name << " (enviado, mas não movido para Enviados: " << o.error << ")"
                      << Qt::endl;
            return;
        }
    };

    RemittanceRecords records(dtm);
    FtpSender sender;
    sender.setRecords(&records);
    const FtpSender::Report report = sender.sendPending(callbacks);
    // The unsettled warning is printed but does not stop the command or set the exit status.
    if (report.unsettled)
        cli.err() << PendingFiles::UnsettledWarning() << Qt::endl << report.unsettled->fullText() << Qt::endl;
    // A stopping error returns 1 before any untried files are listed.
    if (report.error) {
        cli.err() << report.error->fullText() << Qt::endl;
        return 1;
    }
    // Files after a stopping failure were not tried.
    for (qsizetype i = report.outcomes.size(); i < report.listed.size(); ++i)
        cli.out() << "Pendente: " << report.listed.at(i) << " (não tentado: envio interrompido)" << Qt::endl;
    if (report.pending == 0)
        cli.out() << "Nenhum arquivo pendente." << Qt::endl;
    // allSent alone decides the status, so the "Ignorado" and "Pendente" lines above do not change
    // the code by themselves.
    return report.allSent() ? 0 : 1;
}
