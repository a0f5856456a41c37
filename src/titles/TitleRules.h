#pragma once

#include "common/TitleKind.h"

#include <QDate>
#include <QString>
#include <optional>

// The checks of a title's save, apart from the store: they look only at what
// the entry panel shows.

// What the save checks look at: the texts of the entry panel as shown.
struct TitleEntry {
    QString payerKey; // the CPF/CNPJ the payer combo is keyed on
    std::optional<TitleKind> kind; // nothing while no kind is chosen
    QString numTitulo;
    QString dataEntrada; // the date edits' text, "  /  /    " when empty
    QString vencimento;
    double valor = 0;
    QString comp;
    QString banco;
    QString agencia;
    QString conta;
    QString cheque;
    QString c3;
    QString notaFiscal;
};

// The first failing save check: its message and the objectName of the
// control that takes the focus.
struct SaveRefusal {
    QString message;
    QString focus;
};

// The empty picture of a date edit.
inline const QString EmptyDatePicture = QStringLiteral("  /  /    ");

// The date a date edit's "dd/MM/yyyy" text stands for; null when it is not a
// whole valid date.
QDate ParseEntryDate(const QString& text);

// Runs the checks of a save in their fixed order; nothing when all pass.
std::optional<SaveRefusal> CheckTitleEntry(const TitleEntry& entry);

// The refusal of a save whose number is no active payer's.
QString InactivePayerMessage();
