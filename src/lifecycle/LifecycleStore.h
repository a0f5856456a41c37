#pragma once

#include "common/Result.h"
#include "lifecycle/Situation.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

class TDTM;

// One remittance of the history. A remittance generated before the
// remittance record existed is known only from its titles: no time, no
// station, its day from the titles' DATA_REMESSA.
struct RemessaResumo {
    int remessa = 0;
    QDateTime geradaEm; // invalid when there is no record
    QDate enviadaEm; // the titles' day, for a remittance without a record
    QString estacao;
    int qtdeTitulos = 0;
    double valorTotal = 0;
    QDateTime armazenadaEm; // when the server confirmed the file; invalid while not confirmed
};

// A title as one of its sendings shows it: the title's own columns, where
// that sending stands (with its version, which each event raises) and the
// last event's day, amount and reason.
struct TituloEnviado {
    int codTitulo = 0;
    int remessa = 0;
    Situacao situacao = Situacao::Enviado;
    int versao = 0;
    QString numTitulo;
    QString tipoTitulo;
    QDate vencimento;
    std::optional<double> valorTitulo;
    QString notaFiscal;
    int codSacado = 0;
    QString sacado; // NOME_SACADO
    QDate dataSituacao; // the last event's day; invalid while "Enviado"
    std::optional<qint64> valorSituacao; // cents
    QString motivo;
};

// One line of a title's history: a sending (situation "Enviado", sequence 0)
// or an event of it.
struct EventoTitulo {
    int remessa = 0;
    int sequencia = 0;
    Situacao situacao = Situacao::Enviado;
    QDate data;
    std::optional<qint64> valor; // cents
    QString motivo;
    QString observacao;
    std::optional<EventOrigin> origem; // none for a sending
    QString usuario;
    QString estacao;
    QDateTime registradoEm;
};

// What narrows the history; empty parts narrow nothing.
struct RemessaFilter {
    QDate de; // the remittance's day, both included
    QDate ate;
    int codSacado = 0;
    std::optional<Situacao> situacao;
    int remessa = 0;
    QString busca; // a title number, an NF-e number or an NF-e access key
};

// A sending locked for a change, with what the change checks.
struct SendingLock {
    int codTitulo = 0;
    Situacao situacao = Situacao::Enviado;
    int versao = 0;
    bool stillSent = false; // the title is "E" in this very remittance
    QString numTitulo;
    std::optional<double> valorTitulo;
};

// One event as written to every title of a change.
struct EventRecord {
    Situacao situacao = Situacao::Enviado;
    QDate data;
    enum class Amount { None, Given, TitleValue } amount = Amount::None;
    qint64 valor = 0; // cents, when given
    QString motivo;
    QString observacao;
    EventOrigin origem = EventOrigin::Digitado;
    QString estacao;
};

// Reads and writes the sendings of titles (varnel.titulo_envio) and their
// events (varnel.titulo_evento): the only code that touches these tables.
class LifecycleStore {
public:
    explicit LifecycleStore(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    // Remittances, newest first.
    Result<QVector<RemessaResumo>> remittances(const RemessaFilter& filter);
    // The titles sent in one remittance (also those reopened since), by number;
    // the filter's payer, situation and search apply.
    Result<QVector<TituloEnviado>> titles(int remessa, const RemessaFilter& filter = {});
    // Every sending of a title and its events, in order.
    Result<QVector<EventoTitulo>> history(int codTitulo);
    // The titles of a remittance with this number (the sending row, reopened ones included).
    Result<QList<int>> findByNumber(int remessa, const QString& numTitulo);
    // Every title of the remittance that the remittance still holds (not reopened).
    Result<QList<int>> sentTitles(int remessa);

    // Inside a transaction: locks the sendings of these titles in this
    // remittance, in key order, until the transaction ends.
    Result<QVector<SendingLock>> lockSendings(QSqlDatabase db, int remessa, const QList<int>& codes);
    // Inside a transaction: one event for each of the locked sendings, which
    // take its situation and their next version.
    Status recordEvent(QSqlDatabase db, int remessa, const QList<int>& codes, const EventRecord& event);

private:
    TDTM& m_dtm;
};
