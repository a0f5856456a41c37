#pragma once

#include <QString>

// A title kind in words, as screens and paper show it: "CH" is "Cheque",
// "DP" "Duplicata", "NP" "Nota Promissória"; any other text as stored.
QString TitleKindWords(const QString& code);
