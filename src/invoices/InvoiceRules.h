#pragma once

#include "invoices/NfeReader.h"
#include "payers/PayerStore.h"

#include <QDate>
#include <QString>
#include <optional>

// The rules of the NF-e import that need nothing but the note itself (and
// the company's own number): what refuses a note or one of its duplicatas,
// and the forms in which a buyer is stored as a payer. No database here.

// The widest title number: NUM_TITULO (db/schema.sql).
constexpr int MaxNumTitulo = 15;

// Why the note as a whole cannot be imported, in the order the user would
// look for it; empty when nothing in the note itself refuses it.
// `companyDocument` is the company's CNPJ without punctuation, in capitals.
QString NoteRefusal(const NfeNote& note, const QString& companyDocument);

// vDup: digits with at most two decimals after a point; nothing otherwise.
std::optional<double> ParseNfeAmount(const QString& text);

// dVenc: AAAA-MM-DD; a null date otherwise.
QDate ParseNfeDate(const QString& text);

// The title number of an installment: the note number and nDup, "4243/001".
QString ImportedTitleNumber(const NfeNote& note, const NfeDuplicata& duplicata);

// Why this installment refuses its note; empty when it can be entered.
// `repeated` when the note has already listed the same nDup.
QString DuplicataRefusal(const NfeNote& note, const NfeDuplicata& duplicata, bool repeated);

// The buyer as a new active payer, in the forms the payer screen stores:
// capitals where the screen makes them, each text cut to its column.
Payer PayerFromBuyer(const NfeBuyer& buyer);
// A telephone of the invoice (digits, area code first) in the stored form:
// "(11)3333-4444" or "(11)98765-4321"; empty for a number without its area
// code or of any other length, which the payer screen would not store.
QString StoredPhone(const QString& fone);
// A CEP of eight digits as "01310-100"; any other text as it is, cut to 10.
QString StoredCep(const QString& cep);

// Whether an access key has 44 characters, the last a check digit that the
// modulo-11 rule gives for the other 43 (weights 2 to 9 from the right; a
// letter, as an alphanumeric CNPJ brings, counts as its code less 48).
bool ValidAccessKey(const QString& key);

// The note number an access key carries (nNF, without its leading zeros).
QString NoteNumberOfKey(const QString& key);

// The note's issue date (the date part of dhEmi); null when it does not parse.
QDate IssueDate(const NfeNote& note);

// What the review says of a cancelled note's title: "nota cancelada,
// protocolo 141240000099999".
QString CancelledNoteReason(const QString& nProt);

// Why an event changes no title: an event other than a cancellation, one
// that the tax authority did not register (no reply, or a status other than
// 135, 136 or 155), or one of the homologation environment. Empty for a
// registered cancellation (110111, or 110112 by substitution).
QString EventWithoutEffect(const NfeEvent& event);
