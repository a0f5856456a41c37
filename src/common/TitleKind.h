#pragma once

#include <QString>
#include <optional>

// The three kinds of title the factoring company buys.
enum class TitleKind { Cheque, Duplicata, Promissoria };

// The kind as the title table stores it: "CH", "DP", "NP".
QString TitleKindCode(TitleKind kind);
// The kind a stored code stands for; nothing for any other text.
std::optional<TitleKind> TitleKindFromCode(const QString& code);
// Whether a stored code is this kind's.
bool IsTitleKind(const QString& code, TitleKind kind);

// A title kind in words, as screens and paper show it: "Cheque",
// "Duplicata", "Nota Promissória".
QString TitleKindWords(TitleKind kind);
// The words of a stored code; any other text as stored.
QString TitleKindWords(const QString& code);
