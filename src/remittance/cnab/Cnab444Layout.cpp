/*
 * Holds the three record tables of the 444-byte file (header, detail and trailer) as constant
 * arrays of fields, each giving its 1-based start, width, picture and, for literals, its fixed
 * text. A compile-time check proves that each table tiles the line from byte 1 to 444 with no gap
 * or overlap. The table order is the order in which a record must be filled. Callers reach the
 * tables through the span accessors and look fields up either by any position inside them or by
 * their starting position.
 */
#include "remittance/cnab/Cnab444Layout.h"

#include <QtGlobal>

namespace Cnab444Layout {

namespace {

using P = Picture;

// Only the originator code, the company and bank names, the bank number, the recording date, the
// file sequence and the record sequence vary here; every other field is a literal or blanks.
constexpr Field kHeader[] = {
    { 1, 1, P::Literal, "tipo de registro", "0" },
    { 2, 1, P::Literal, "identificação da remessa", "1" },
    { 3, 7, P::Literal, "literal REMESSA", "REMESSA" },
    { 10, 2, P::Literal, "código do serviço", "01" },
    { 12, 15, P::Literal, "literal COBRANCA", "COBRANCA       " },
    { 27, 20, P::Numeric, "código do originador" },
    { 47, 30, P::Alpha, "nome do originador" },
    { 77, 3, P::Numeric, "número do banco" },
    { 80, 15, P::Alpha, "nome do banco" },
    { 95, 6, P::Numeric, "data de gravação" },
    { 101, 8, P::Blank, "brancos" },
    { 109, 2, P::Literal, "identificação do sistema", "MX" },
    { 111, 7, P::Numeric, "sequencial do arquivo" },
    { 118, 321, P::Blank, "brancos" },
    { 439, 6, P::Numeric, "sequencial do registro" },
};

// The entry order is the order of the writer's calls for a detail line, so moving, adding or
// removing an entry shifts every later call onto the wrong field.
constexpr Field kDetail[] = {
    { 1, 1, P::Literal, "tipo de registro", "1" },
    { 2, 19, P::Blank, "dados de débito automático" },
    { 21, 2, P::Numeric, "coobrigação" },
    { 23, 2, P::Numeric, "característica especial" },
    { 25, 4, P::Numeric, "modalidade da operação" },
    { 29, 2, P::Numeric, "natureza da operação" },
    { 31, 4, P::Numeric, "origem do recurso" },
    { 35, 2, P::Alpha, "classe de risco" },
    { 37, 1, P::Literal, "zero", "0" },
    { 38, 25, P::Alpha, "número de controle do participante" },
    { 63, 3, P::Numeric, "banco do cheque" },
    { 66, 5, P::Numeric, "zeros" },
    { 71, 11, P::Numeric, "identificação do título no banco" },
    { 82, 1, P::Alpha, "dígito do nosso número" },
    { 83, 10, P::Numeric, "valor pago" },
    { 93, 1, P::Alpha, "condição de emissão do boleto" },
    { 94, 1, P::Alpha, "boleto de débito automático" },
    { 95, 6, P::Numeric, "data da liquidação" },
    { 101, 4, P::Alpha, "identificação da operação no banco" },
    { 105, 1, P::Alpha, "indicador de rateio" },
    { 106, 1, P::Alpha, "aviso de débito" },
    { 107, 2, P::Blank, "brancos" },
    { 109, 2, P::Numeric, "ocorrência" },
    { 111, 10, P::Alpha, "número do documento" },
    { 121, 6, P::Numeric, "data de vencimento" },
    { 127, 13, P::Numeric, "valor do título" },
    { 140, 3, P::Numeric, "banco cobrador" },
    { 143, 5, P::Numeric, "agência depositária" },
    { 148, 2, P::Numeric, "espécie do título" },
    { 150, 1, P::Alpha, "identificação" },
    { 151, 6, P::Numeric, "data de emissão" },
    { 157, 2, P::Numeric, "primeira instrução" },
    { 159, 1, P::Numeric, "segunda instrução" },
    { 160, 2, P::Numeric, "tipo de inscrição do cedente" },
    { 162, 12, P::Numeric, "zeros" },
    { 174, 19, P::Alpha, "número do termo de cessão" },
    { 193, 13, P::Numeric, "valor de aquisição" },
    { 206, 13, P::Numeric, "valor do abatimento" },
    { 219, 2, P::Numeric, "tipo de inscrição do sacado" },
    { 221, 14, P::Document, "CPF/CNPJ do sacado" },
    { 235, 40, P::Alpha, "nome do sacado" },
    { 275, 40, P::Alpha, "endereço do sacado" },
    { 315, 9, P::Alpha, "número da nota fiscal" },
    { 324, 3, P::Alpha, "série da nota fiscal" },
    { 327, 8, P::Numeric, "CEP do sacado" },
    { 335, 46, P::Alpha, "nome do cedente" },
    { 381, 14, P::Document, "CPF/CNPJ do cedente" },
    { 395, 44, P::Alpha, "chave da NF-e" },
    { 439, 6, P::Numeric, "sequencial do registro" },
};

// The trailer carries no totals, only its type, blanks and the record sequence.
constexpr Field kTrailer[] = {
    { 1, 1, P::Literal, "tipo de registro", "9" },
    { 2, 437, P::Blank, "brancos" },
    { 439, 6, P::Numeric, "sequencial do registro" },
};

// Each table covers the line exactly, field after field.
constexpr bool covers(std::span<const Field> fields)
{
    // Walks the fields keeping the position the next one must start at, e.g. for the trailer 1,
    // then 1+1=2, then 2+437=439, then 439+6=445.
    int next = 1;
    for (const Field& f : fields) {
        // A gap, an overlap or a zero or negative width breaks the chain and fails the check.
        if (f.first != next || f.length <= 0)
            return false;
        next += f.length;
    }
    // Ending at 445 means the last field ends exactly at byte 444.
    return next == LineLength + 1;
}
// Evaluated at compile time, so a mistyped start or width in any table stops the build.
static_assert(covers(kHeader) && covers(kDetail) && covers(kTrailer));

} // namespace

std::span<const Field> Header()
{
    return kHeader;
}

std::span<const Field> Detail()
{
    return kDetail;
}

std::span<const Field> Trailer()
{
    return kTrailer;
}

// Linear scan; any position below 1 or above 444 matches no field and gives null.
const Field* FieldAt(std::span<const Field> record, int position)
{
    for (const Field& f : record) {
        if (position >= f.first && position <= f.last())
            return &f;
    }
    return nullptr;
}

// Unlike FieldAt, this aborts the program through qFatal when no field starts there, so callers
// pass only starts that exist in the table, e.g. 111 in the detail is the document number.
const Field& FieldStarting(std::span<const Field> record, int first)
{
    for (const Field& f : record) {
        if (f.first == first)
            return f;
    }
    qFatal("no CNAB 444 field starts at %d", first);
}

} // namespace Cnab444Layout
