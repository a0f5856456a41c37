#pragma once

#include "common/Result.h"

#include <QString>

// An amount of money in Brazilian Portuguese words, as printed on the
// duplicata: "Um Milhão, Duzentos e Trinta e Quatro Mil e Quinhentos e
// Sessenta e Sete Reais e Oitenta e Nove Centavos". The value is taken to the
// nearest cent; above 999.999.999.999,99 it is refused with
// "Valor acima do permitido". A negative value reads as "Menos " followed by
// the words of its absolute value.
Result<QString> AmountInWords(double value);
