#pragma once

#include "common/Result.h"
#include "print/PrintJob.h"
#include "print/ReportDocument.h"
#include "titles/DuplicataData.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

class TDTM;

// The duplicata printout `QrBoleto`: one "DUPLICATA DE VENDA MERCANTIL" form
// per title, in the order given, every kind included, two forms to an A4
// page (detail band `DetailBand2`, 138.4 mm). Each form carries the company
// block and logo, the title's value, numbers and due date, the payer's block,
// the value in words, the payer's acknowledgement and the places for the
// acceptance and the signatures. The issue date is the day of printing.

// The text of `QRMemo1`: the company name runs straight on after "a,".
QString DuplicataAcknowledgement(const QString& nomeEmpresa);

// The payer's number as `lbCnpj` prints it: up to 11 characters (without
// surrounding blanks) through the CPF mask, longer ones through the CNPJ mask;
// an empty number prints empty.
QString DuplicataPayerDocument(const QString& cpfCnpj);

// Builds the forms of these titles with their payers (by COD_SACADO; a title
// whose payer is absent prints an empty payer block). Fails, printing
// nothing, when a value cannot be spelled ("Valor acima do permitido"). A
// logo file that cannot be read is left out, and the document's notices say why.
// The forms are laid out as they are wanted: the first page at once.
Result<PrintJob> DuplicataJob(const DuplicataEmpresa& empresa, const QVector<Titulo>& titles,
    const QHash<int, DuplicataSacado>& payers, const QDateTime& printed = QDateTime::currentDateTime());
// Every form laid out.
Result<PrintDocument> DuplicataDocument(const DuplicataEmpresa& empresa, const QVector<Titulo>& titles,
    const QHash<int, DuplicataSacado>& payers, const QDateTime& printed = QDateTime::currentDateTime());

// The printout as the title screen and the command line start it: the company
// from the shared parameters record, each title's payer from the database.
Result<PrintJob> StartDuplicatas(
    TDTM& dtm, const QVector<Titulo>& titles, const QDateTime& printed = QDateTime::currentDateTime());
Result<PrintDocument> BuildDuplicatas(
    TDTM& dtm, const QVector<Titulo>& titles, const QDateTime& printed = QDateTime::currentDateTime());
