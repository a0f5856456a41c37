/*
 * Changes the situation of titles already sent in a remittance, after checking the event and each
 * title's current state. mark and markWithin check the event with checkEvent and then share apply.
 * apply locks the sendings, checks every title, records the event for all titles at once, and
 * reopens titles when the event asks for it. mark opens its own transaction with a bounded lock
 * wait and compares the versions the user saw. markWithin runs inside a transaction the caller
 * already holds, without version checks. The remaining methods pass reads straight to the store.
 */
#include "lifecycle/LifecycleService.h"

#include "common/TestHook.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "titles/TitleStore.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The limit is checked on trimmed text, and the same trimmed text is what apply records.
constexpr int kTextWidth = 200; // MOTIVO and OBSERVACAO

// Marked RefusedByRule so callers can tell a broken rule from a database failure.
Error refused(const QString& message)
{
    return Error { message, QString(), ErrorKind::RefusedByRule };
}

// Why a title cannot move from where it is to where the event takes it.
QString transitionRefusal(const QString& number, Situacao from, Situacao to)
{
    // The cases are checked in order, so a liquidation of a sent title gets the acceptance
    // message, not the generic one.
    if (CarriesAmount(to) && from == Situacao::Enviado)
        return QStringLiteral("O título %1 ainda não foi aceito: só um título aceito é liquidado ou recomprado.")
            .arg(number);
    if (to == Situacao::Reaberto)
        return QStringLiteral("O título %1 está %2: só um título recusado pode ser reaberto.")
            .arg(number, SituacaoName(from));
    if (from == to)
        return QStringLiteral("O título %1 já está %2.").arg(number, SituacaoName(from));
    return QStringLiteral("O título %1 está %2 e não pode passar a %3.")
        .arg(number, SituacaoName(from), SituacaoName(to));
}

} // namespace

LifecycleService::LifecycleService(TDTM& dtm)
    : m_dtm(dtm)
    , m_store(dtm)
{
}

QString LifecycleService::busyMessage()
{
    return QStringLiteral("Outra estação está alterando a situação destes títulos. Tente de novo em instantes.");
}

Result<QVector<RemessaResumo>> LifecycleService::remittances(const RemessaFilter& filter)
{
    return m_store.remittances(filter);
}

Result<QVector<TituloEnviado>> LifecycleService::titles(int remessa, const RemessaFilter& filter)
{
    return m_store.titles(remessa, filter);
}

Result<QVector<EventoTitulo>> LifecycleService::history(int codTitulo)
{
    return m_store.history(codTitulo);
}

Result<QList<int>> LifecycleService::findByNumber(int remessa, const QString& numTitulo)
{
    return m_store.findByNumber(remessa, numTitulo);
}

Result<QList<int>> LifecycleService::sentTitles(int remessa)
{
    return m_store.sentTitles(remessa);
}

// Returns the first problem found, or nullopt. A missing value passes, because apply falls back to
// the title's own value. A value of zero or less is refused.
std::optional<QString> LifecycleService::checkEvent(const SituationEvent& event)
{
    if (event.situacao == Situacao::Enviado)
        return QStringLiteral("Um título volta a Enviado só numa nova remessa.");
    if (event.situacao == Situacao::Recusado && event.motivo.trimmed().isEmpty())
        return QStringLiteral("Informe o motivo da recusa.");
    if (CarriesAmount(event.situacao)) {
        if (!event.data.isValid())
            return event.situacao == Situacao::Liquidado ? QStringLiteral("Informe a data da liquidação.")
                                                         : QStringLiteral("Informe a data da recompra.");
        if (event.valor && *event.valor <= 0)
            return QStringLiteral("Informe um valor maior que zero.");
    }
    if (event.motivo.trimmed().size() > kTextWidth)
        return QStringLiteral("O motivo tem no máximo %1 caracteres.").arg(kTextWidth);
    if (event.observacao.trimmed().size() > kTextWidth)
        return QStringLiteral("A observação tem no máximo %1 caracteres.").arg(kTextWidth);
    return std::nullopt;
}

Result<int> LifecycleService::mark(int remessa, const QList<SeenTitle>& titles, const SituationEvent& event)
{
    if (titles.isEmpty())
        return refused(QStringLiteral("Nenhum título escolhido."));
    if (auto wrong = checkEvent(event))
        return refused(*wrong);

    // Duplicate codes are kept once, in order of first appearance, while the last version given
    // for a code wins. For example, [(5,v2),(7,none),(5,v3)] gives codes [5,7] and seen {5:v3,
    // 7:none}.
    QList<int> codes;
    QHash<int, std::optional<int>> seen;
    for (const SeenTitle& t : titles) {
        if (!seen.contains(t.codTitulo))
            codes.append(t.codTitulo);
        seen.insert(t.codTitulo, t.versao);
    }

    Transaction tx(m_dtm);
    if (!tx.active())
        return tx.error();
    QSqlDatabase db = tx.database();
    // SET LOCAL applies only to this transaction. The bare count is read by PostgreSQL as
    // milliseconds. A wait that runs out surfaces in apply as a LockTimeout error.
    if (auto set = RunSql(m_dtm, db, QStringLiteral("SET LOCAL lock_timeout = %1").arg(m_lockWait.count())); !set)
        return set.error();
    auto changed = apply(db, remessa, codes, seen, event);
    if (!changed)
        return changed.error();
    // Nothing is committed unless apply succeeded for every title.
    if (Status s = tx.commit(); !s)
        return s.error();
    return *changed;
}

// Uses the caller's connection and transaction, so commit, rollback and lock wait are the caller's
// to set.
Result<int> LifecycleService::markWithin(
    QSqlDatabase db, int remessa, const QList<int>& codes, const SituationEvent& event)
{
    if (codes.isEmpty())
        return refused(QStringLiteral("Nenhum título escolhido."));
    if (auto wrong = checkEvent(event))
        return refused(*wrong);
    // A reopening writes the title through its own store and transaction.
    if (event.situacao == Situacao::Reaberto)
        return refused(QStringLiteral("Um título não é reaberto por um arquivo de retorno."));
    QHash<int, std::optional<int>> seen;
    // A nullopt version means no title is compared against a version the user saw.
    for (int c : codes)
        seen.insert(c, std::nullopt);
    return apply(db, remessa, codes, seen, event);
}

Result<int> LifecycleService::apply(QSqlDatabase db, int remessa, const QList<int>& codes,
    const QHash<int, std::optional<int>>& seen, const SituationEvent& event)
{
    // A lock timeout becomes the busy message, with the database's text kept as detail. Other
    // errors pass through unchanged.
    const auto failed = [](const Error& e) {
        return e.is(ErrorKind::LockTimeout) ? Error { busyMessage(), e.fullText(), ErrorKind::LockTimeout } : e;
    };
    auto locked = m_store.lockSendings(db, remessa, codes);
    if (!locked)
        return failed(locked.error());
    // The locks are held from here until the transaction ends, so the checks below see rows no
    // other station can change.
    TestPausePoint("lifecycle-locked");

    // Every title is checked, so that the user reads all that stands in the
    // way at once; a title changed elsewhere outweighs a refused move.
    QStringList stale;
    QStringList wrong;
    QHash<int, const SendingLock*> byCode;
    for (const SendingLock& s : *locked)
        byCode.insert(s.codTitulo, &s);
    // For each title, only its first problem is reported, found in this order: absent, changed
    // version, disallowed move, no longer sent, missing value.
    for (int code : codes) {
        const SendingLock* s = byCode.value(code);
        if (!s) {
            stale << QStringLiteral("O título de código %1 não está na remessa %2.").arg(code).arg(remessa);
            continue;
        }
        if (const std::optional<int> version = seen.value(code); version && *version != s->versao) {
            stale << QStringLiteral("A situação do título %1 foi alterada em outra estação.").arg(s->numTitulo);
            continue;
        }
        if (!TransitionAllowed(s->situacao, event.situacao)) {
            wrong << transitionRefusal(s->numTitulo, s->situacao, event.situacao);
            continue;
        }
        if (!s->stillSent) {
            stale << QStringLiteral("O título %1 não está mais enviado na remessa %2.").arg(s->numTitulo).arg(remessa);
            continue;
        }
        if (CarriesAmount(event.situacao) && !event.valor && !s->valorTitulo)
            wrong << QStringLiteral("O título %1 não tem valor: informe o valor.").arg(s->numTitulo);
    }
    if (!stale.isEmpty() || !wrong.isEmpty()) {
        const QStringList all = stale + wrong;
        // A single problem is shown alone. Two or more are listed under a heading saying nothing
        // was changed.
        Error e { all.size() == 1 ? all.first()
                                  : QStringLiteral("Nenhum título foi alterado:\n") + all.join(QLatin1Char('\n')) };
        // Any stale title makes the whole error ChangedElsewhere, even when refused moves are
        // listed too.
        e.kind = stale.isEmpty() ? ErrorKind::RefusedByRule : ErrorKind::ChangedElsewhere;
        return e;
    }

    EventRecord record;
    record.situacao = event.situacao;
    // An event without a date is recorded with today's date.
    record.data = event.data.isValid() ? event.data : QDate::currentDate();
    if (CarriesAmount(event.situacao)) {
        // Without a given value, the recorded amount is TitleValue and valor stays 0. Whether a
        // title has a value of its own was already checked above.
        record.amount = event.valor ? EventRecord::Amount::Given : EventRecord::Amount::TitleValue;
        record.valor = event.valor.value_or(0);
    }
    record.motivo = event.motivo.trimmed();
    record.observacao = event.observacao.trimmed();
    record.origem = event.origem;
    record.estacao = m_dtm.settings().station;
    if (Status s = m_store.recordEvent(db, remessa, codes, record); !s)
        return failed(s.error());

    // A reopened title is an open title again, written by its own store.
    if (event.situacao == Situacao::Reaberto) {
        TitleStore titlesStore(m_dtm);
        // The reopen runs after the event is recorded. If fewer titles are reopened than were
        // asked, an error is returned; under mark, that means nothing is committed.
        auto reopened = titlesStore.reopen(codes, remessa);
        if (!reopened)
            return failed(reopened.error());
        if (*reopened != codes.size())
            return Error { QStringLiteral("Um dos títulos não está mais enviado na remessa %1.").arg(remessa),
                QString(), ErrorKind::ChangedElsewhere };
    }
    // The count is of codes as passed, which mark has already made unique.
    return int(codes.size());
}
