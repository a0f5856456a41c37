#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <optional>

// A date as the database stored it: a day and, rarely, a time of day.
struct ExportDate {
    QDate date;
    QTime time; // 00:00:00 for a plain date
};

// One title of a remittance with its payer's data, as the export query reads
// it. A missing value (database NULL) is an empty optional.
struct ExportRow {
    std::optional<QString> NOME_SACADO;
    std::optional<QString> CPF_CNPJ; // the payer's, not the title's copy
    std::optional<QString> ENDERECO;
    std::optional<QString> BAIRRO;
    std::optional<QString> CEP;
    std::optional<QString> CIDADE;
    std::optional<QString> ESTADO;
    std::optional<QString> FONE;
    std::optional<QString> NUM_TITULO;
    std::optional<QString> TIPO_TITULO;
    std::optional<ExportDate> DATA_ENTRADA;
    std::optional<ExportDate> VENCIMENTO;
    std::optional<double> VALOR_TITULO;
    std::optional<QString> NOTA_FISCAL;
};

// The export file of one remittance: an ADO persisted-recordset XML document
// that the factoring company's side reads byte for byte. Lines end in CR LF;
// the blanks around each line belong to the format. Text is Windows-1252
// without a byte-order mark; a character that code page cannot hold is
// written as a character reference "&#N;".
namespace ExportFileWriter {

// "<company document padded to 14 with zeros>_<remittance>.xml"; the
// document's punctuation is left out.
QString FileName(const QString& cnpjEmpresa, int remessa);
// Whether the company document, its punctuation left out, holds nothing but
// letters and digits: any other character could lead the file's name out of
// Pendentes.
bool NamesAFile(const QString& cnpjEmpresa);

// The amount with at most 15 significant digits, a comma for decimals, no
// grouping and no trailing zeros ("1500", "1500,5", "0,3").
QString AmountText(double value);
// dd/MM/yyyy, followed by a blank and hh:mm:ss when the time is not midnight.
QString DateText(const ExportDate& value);
// '&', '<' and '"' as character entities; nothing else replaced.
QString EscapeAttribute(const QString& text);
// Windows-1252 bytes, with "&#N;" for every character outside that code page.
QByteArray EncodeWindows1252(const QString& text);

// The whole file's bytes.
QByteArray Build(const QVector<ExportRow>& rows);

} // namespace ExportFileWriter
