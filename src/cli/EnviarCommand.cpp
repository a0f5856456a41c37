#include "cli/EnviarCommand.h"

#include "cli/CliContext.h"
#include "data/TDTM.h"
#include "remittance/FtpSender.h"
#include "remittance/PendingFiles.h"

// Exit status 0 when Pendentes was emptied of what it held at the start
// (nothing pending counts), 1 otherwise. The database is needed only to
// settle the files of interrupted generations, when there are any.
int runEnviar(CliContext& cli)
{
    TDTM dtm;
    if (auto settled = PendingFiles::SettleInterrupted(dtm); !settled)
        cli.err() << PendingFiles::UnsettledWarning() << Qt::endl << settled.error().fullText() << Qt::endl;

    using Kind = FtpFileOutcome::Kind;
    // The failure in the user's words, then the client's or server's own.
    auto reason = [](const FtpFileOutcome& o) {
        return o.explanation.isEmpty() ? o.error : o.explanation + QStringLiteral(" Resposta: ") + o.error;
    };
    FtpSender::Callbacks callbacks;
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
        case Kind::NotMoved:
            cli.out() << "Pendente: " << o.name << " (enviado, mas não movido para Enviados: " << o.error << ")"
                      << Qt::endl;
            return;
        }
    };

    const FtpSender::Report report = FtpSender().sendPending(callbacks);
    if (report.error) {
        cli.err() << report.error->fullText() << Qt::endl;
        return 1;
    }
    // Files after a stopping failure were not tried.
    for (qsizetype i = report.outcomes.size(); i < report.listed.size(); ++i)
        cli.out() << "Pendente: " << report.listed.at(i) << " (não tentado: envio interrompido)" << Qt::endl;
    if (report.pending == 0)
        cli.out() << "Nenhum arquivo pendente." << Qt::endl;
    return report.allSent() ? 0 : 1;
}
