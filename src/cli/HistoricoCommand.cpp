// varnel-cli historico: the audit trail of one title or payer, as the
// "Histórico" window shows it.

#include "audit/AuditTrail.h"
#include "cli/CliContext.h"

int runHistorico(CliContext& cli)
{
    const QString titulo = cli.option(QStringLiteral("--titulo"));
    const QString sacado = cli.option(QStringLiteral("--sacado"));
    bool ok = false;
    const int key = (titulo.isEmpty() ? sacado : titulo).toInt(&ok);
    // Exactly one of --titulo and --sacado must be given, because both or neither make the two
    // isEmpty results equal. The chosen value must parse as a positive integer, so "abc" or "0"
    // both give the usage message and status 2.
    if (titulo.isEmpty() == sacado.isEmpty() || !ok || key <= 0) {
        cli.err() << "Informe o código de um título ou de um sacado: --titulo COD ou --sacado COD" << Qt::endl;
        return 2;
    }
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    AuditTrail trail(*dtm);
    const Result<QVector<AuditEntry>> entries = titulo.isEmpty() ? trail.ofPayer(key) : trail.ofTitle(key);
    if (!entries) {
        cli.err() << entries.error().fullText() << Qt::endl;
        return 1;
    }
    cli.out() << (titulo.isEmpty() ? "Histórico do sacado " : "Histórico do título ") << key << Qt::endl;
    // An empty trail still prints the heading and a "no changes" line, and exits with 0.
    if (entries->isEmpty())
        cli.out() << "Nenhuma alteração registrada." << Qt::endl;
    for (const AuditEntry& entry : *entries)
        cli.out() << FormatAuditEntry(entry);
    cli.out().flush();
    return 0;
}
