/*
 * Implements two commands over LifecycleService: remessas lists the remittances or, given
 * --remessa, the titles of one; situacao records one situation event on sent titles of a
 * remittance. Both commands check their arguments first and exit with 2 on bad input, before
 * opening the database connection, which gives 1 if it fails. Service errors go to the error
 * stream with status 1. Listings are tab-separated on the output stream under a header line, with
 * missing values left as empty cells so the columns stay aligned.
 */
#include "cli/LifecycleCommands.h"

#include "cli/CliContext.h"
#include "common/BrazilianFormat.h"
#include "lifecycle/LifecycleService.h"

#include <QDate>

namespace {

// A remittance number from the command line; 0 when it is none.
int remittanceNumber(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // "12" gives 12, while "0", "-3", "x" or an empty string all give 0. Callers read 0 as "no
    // remittance given".
    return ok && n > 0 ? n : 0;
}

QString dateTimeText(const QDateTime& dt)
{
    // An invalid date-time becomes an empty cell rather than formatted text.
    return dt.isValid() ? FormatDateTime(dt) : QString();
}

// Called only with a positive remittance number. An empty remittance is reported as an error with
// status 1 rather than shown as a header with no rows.
int listTitles(CliContext& cli, LifecycleService& service, int remessa)
{
    auto rows = service.titles(remessa);
    if (!rows) {
        cli.err() << rows.error().fullText() << Qt::endl;
        return 1;
    }
    if (rows->isEmpty()) {
        cli.err() << "A remessa " << remessa << " não tem títulos." << Qt::endl;
        return 1;
    }
    cli.out() << "Título\tSacado\tVencimento\tValor\tSituação\tData\tValor da situação\tMotivo" << Qt::endl;
    for (const TituloEnviado& t : *rows) {
        // An absent title amount, situation amount or situation date prints as an empty field, so
        // each row keeps its eight tab-separated columns.
        cli.out() << t.numTitulo << '\t' << t.sacado << '\t' << FormatDate(t.vencimento) << '\t'
                  << (t.valorTitulo ? FormatAmount(*t.valorTitulo) : QString()) << '\t' << SituacaoName(t.situacao)
                  << '\t' << (t.dataSituacao.isValid() ? FormatDate(t.dataSituacao) : QString()) << '\t'
                  << (t.valorSituacao ? FormatCents(*t.valorSituacao) : QString()) << '\t' << t.motivo << Qt::endl;
    }
    return 0;
}

} // namespace

int runRemessas(CliContext& cli)
{
    const QString remessaText = cli.option(QStringLiteral("--remessa"));
    const int remessa = remittanceNumber(remessaText);
    // The flag with no usable number ("--remessa" alone, or "--remessa abc") is an error. Leaving
    // the flag out instead lists every remittance.
    if (cli.flag(QStringLiteral("--remessa")) && remessa == 0) {
        cli.err() << "Número de remessa inválido: " << remessaText << Qt::endl;
        return 2;
    }
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    LifecycleService service(*dtm);
    if (remessa > 0)
        return listTitles(cli, service, remessa);

    auto rows = service.remittances();
    if (!rows) {
        cli.err() << rows.error().fullText() << Qt::endl;
        return 1;
    }
    cli.out() << "Remessa\tData\tEstação\tTítulos\tTotal\tConfirmada em" << Qt::endl;
    for (const RemessaResumo& r : *rows) {
        // The date column shows the generation date-time, or the sent date when there is none.
        cli.out() << r.remessa << '\t' << (r.geradaEm.isValid() ? FormatDateTime(r.geradaEm) : FormatDate(r.enviadaEm))
                  << '\t' << r.estacao << '\t' << r.qtdeTitulos << '\t' << FormatAmount(r.valorTotal) << '\t'
                  << dateTimeText(r.armazenadaEm) << Qt::endl;
    }
    return 0;
}

int runSituacao(CliContext& cli)
{
    // Prints the message and returns 2. Every argument check below returns through it.
    const auto usage = [&cli](const QString& message) {
        cli.err() << message << Qt::endl;
        return 2;
    };
    const int remessa = remittanceNumber(cli.option(QStringLiteral("--remessa")));
    if (remessa == 0)
        return usage(QStringLiteral("Informe a remessa: --remessa N."));

    SituationEvent event;
    // Each situation flag overwrites event.situacao, so only this count catches conflicting flags:
    // "--aceito --reabrir" counts 2 and is refused after the loop.
    int marks = 0;
    if (cli.flag(QStringLiteral("--aceito"))) {
        event.situacao = Situacao::Aceito;
        ++marks;
    }
    if (cli.flag(QStringLiteral("--recusado"))) {
        event.situacao = Situacao::Recusado;
        // The refusal reason is the flag's own value. It may be empty here, and checkEvent below
        // rules on the event as a whole.
        event.motivo = cli.option(QStringLiteral("--recusado"));
        ++marks;
    }
    if (cli.flag(QStringLiteral("--reabrir"))) {
        event.situacao = Situacao::Reaberto;
        ++marks;
    }
    for (const auto& [option, situacao] : { std::pair { QStringLiteral("--liquidado"), Situacao::Liquidado },
             std::pair { QStringLiteral("--recomprado"), Situacao::Recomprado } }) {
        if (!cli.flag(option))
            continue;
        ++marks;
        event.situacao = situacao;
        // Expects the two values that follow the flag, e.g. "--liquidado DATA 1234,56". Any other
        // count is a usage error naming the flag.
        const QStringList values = cli.option2(option);
        if (values.size() != 2)
            return usage(QStringLiteral("%1 pede a data (AAAA-MM-DD) e o valor.").arg(option));
        event.data = QDate::fromString(values.at(0), QStringLiteral("yyyy-MM-dd"));
        if (!event.data.isValid())
            return usage(QStringLiteral("Data inválida: use o formato AAAA-MM-DD."));
        // An empty optional means the amount could not be read, in either of the two decimal
        // styles the message names.
        event.valor = ParseAmount(values.at(1));
        if (!event.valor)
            return usage(QStringLiteral("Valor inválido: %1 (use 1234,56 ou 1234.56).").arg(values.at(1)));
    }
    if (marks != 1)
        return usage(QStringLiteral("Informe uma só situação: --aceito, --recusado MOTIVO, --liquidado DATA VALOR, "
                                    "--recomprado DATA VALOR ou --reabrir."));
    event.observacao = cli.option(QStringLiteral("--obs"));
    if (auto wrong = LifecycleService::checkEvent(event))
        return usage(*wrong);
    const QString numero = cli.option(QStringLiteral("--titulo"));
    // "--titulo" given with no value is refused, while leaving the flag out means the whole
    // remittance.
    if (cli.flag(QStringLiteral("--titulo")) && numero.isEmpty())
        return usage(QStringLiteral("Informe o número do título: --titulo NUM."));
    // An amount belongs to one title: it is never spread over a remittance.
    if (CarriesAmount(event.situacao) && numero.isEmpty())
        return usage(QStringLiteral("Informe --titulo: o valor de uma liquidação ou recompra é de um título só."));

    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    LifecycleService service(*dtm);
    // Without a number, every sent title of the remittance is marked; with one, only the titles
    // matching that number are looked up.
    auto codes = numero.isEmpty() ? service.sentTitles(remessa) : service.findByNumber(remessa, numero);
    if (!codes) {
        cli.err() << codes.error().fullText() << Qt::endl;
        return 1;
    }
    if (codes->isEmpty()) {
        if (numero.isEmpty())
            cli.err() << "A remessa " << remessa << " não tem títulos enviados." << Qt::endl;
        else
            cli.err() << "O título " << numero << " não está na remessa " << remessa << "." << Qt::endl;
        return 1;
    }
    // A number that matches several titles is refused rather than marking them all.
    if (!numero.isEmpty() && codes->size() > 1) {
        cli.err() << "Há " << codes->size() << " títulos " << numero << " na remessa " << remessa
                  << ": marque-os na janela Remessas." << Qt::endl;
        return 1;
    }
    QList<SeenTitle> titles;
    for (int code : *codes)
        titles.append(SeenTitle { code, std::nullopt });
    auto marked = service.mark(remessa, titles, event);
    if (!marked) {
        cli.err() << marked.error().fullText() << Qt::endl;
        return 1;
    }
    // marked is the count mark returns, and it chooses the singular or plural wording.
    cli.out() << "Remessa " << remessa << ": " << *marked
              << (*marked == 1 ? QStringLiteral(" título passou a ") : QStringLiteral(" títulos passaram a "))
              << SituacaoName(event.situacao) << "." << Qt::endl;
    return 0;
}
