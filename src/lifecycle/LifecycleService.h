#pragma once

#include "common/Result.h"
#include "lifecycle/LifecycleStore.h"
#include "lifecycle/Situation.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <optional>

class TDTM;

// A change of situation for one or more titles of a remittance: typed by the
// user (the "Remessas" window, varnel-cli situacao) or read from the
// factoring company's return file.
struct SituationEvent {
    Situacao situacao = Situacao::Aceito; // where the titles go
    // The day: of the payment or the buy-back (required for those); the day
    // of the answer otherwise, today when empty.
    QDate data;
    // Paid or bought back: the amount in cents; none means each title's own value.
    std::optional<qint64> valor;
    QString motivo; // a refusal's reason (required for one)
    QString observacao;
    EventOrigin origem = EventOrigin::Digitado;
};

// A title to change and, when it comes from a list on the screen, the
// version the list showed: a change from an old list is refused.
struct SeenTitle {
    int codTitulo = 0;
    std::optional<int> versao;
};

// What happens to a title after its remittance: the history of remittances,
// the situation of each sent title and the changes of situation, each one
// checked against the title's life and recorded as an event. Reopening a
// refused title makes it open again through the title store.
class LifecycleService {
public:
    explicit LifecycleService(TDTM& dtm);

    Result<QVector<RemessaResumo>> remittances(const RemessaFilter& filter = {});
    Result<QVector<TituloEnviado>> titles(int remessa, const RemessaFilter& filter = {});
    Result<QVector<EventoTitulo>> history(int codTitulo);
    // The titles of the remittance numbered so (there may be several).
    Result<QList<int>> findByNumber(int remessa, const QString& numTitulo);
    // The titles the remittance still holds (those reopened since left out).
    Result<QList<int>> sentTitles(int remessa);

    // Moves these titles of the remittance to the event's situation, all or
    // nothing: every title must be sent in that remittance and allowed the
    // move, and, where a version is given, still at that version. Two
    // stations changing the same title wait for each other, and the second
    // sees the first one's change. Answers how many titles changed.
    Result<int> mark(int remessa, const QList<SeenTitle>& titles, const SituationEvent& event);
    // mark() inside the caller's transaction (a return file is one), which
    // commits or rolls back everything; no reopening.
    Result<int> markWithin(QSqlDatabase db, int remessa, const QList<int>& codes, const SituationEvent& event);

    // The first thing wrong with an event before any title is read; nothing when sound.
    static std::optional<QString> checkEvent(const SituationEvent& event);

    // How long to wait for another station's change of the same titles.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    static QString busyMessage();

private:
    Result<int> apply(QSqlDatabase db, int remessa, const QList<int>& codes, const QHash<int, std::optional<int>>& seen,
        const SituationEvent& event);

    TDTM& m_dtm;
    LifecycleStore m_store;
    std::chrono::milliseconds m_lockWait { 10000 };
};
