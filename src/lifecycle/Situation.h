#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// Where a sent title stands after the hand-over. A sending starts "Enviado"
// (no answer yet); the factoring company buys it ("Aceito") or refuses it
// ("Recusado"); a bought title is later paid by its payer ("Liquidado") or
// bought back by the customer ("Recomprado"); a refused one may be reopened
// ("Reaberto"), which makes the title open again for a new remittance.
enum class Situacao { Enviado, Aceito, Recusado, Liquidado, Recomprado, Reaberto };

// The code the database stores ("ACEITO") and back; nothing for an unknown code.
QString SituacaoCode(Situacao s);
std::optional<Situacao> SituacaoFromCode(const QString& code);
// The word the user reads ("Aceito").
QString SituacaoName(Situacao s);
// Every situation, in the order of a title's life.
const QList<Situacao>& AllSituacoes();

// Whether a sending in `from` may move to `to`: nothing moves backwards, and
// nothing is marked twice.
bool TransitionAllowed(Situacao from, Situacao to);
// The marks that carry a day and an amount of money (paid, bought back).
bool CarriesAmount(Situacao to);

// Where an event came from: typed by the user, or read from the factoring
// company's return file.
enum class EventOrigin { Digitado, Retorno };
QString OriginCode(EventOrigin origin);
std::optional<EventOrigin> OriginFromCode(const QString& code);
QString OriginName(EventOrigin origin);

// An amount of money in cents, as "1234,56", "1234.56" or "1234" (one
// decimal separator, at most two decimals, no grouping); nothing when the
// text is no such amount.
std::optional<qint64> ParseAmount(const QString& text);
// "1234.56", as a numeric parameter is bound.
QString CentsToDecimal(qint64 cents);
// "1.234,56", as screens show it.
QString FormatCents(qint64 cents);
