#pragma once

#include <QString>

// A telephone laid out from the digits of a text as the payer table keeps
// it: the area code in parentheses, four digits (five for a nine-digit
// mobile number), a hyphen and four digits: "(11)3333-4444",
// "(11)98765-4321". Fewer digits give the part typed so far ("(11)3333-4");
// digits beyond eleven are dropped; no digit at all gives an empty text.
QString FormatPhone(const QString& text);

// Whether a text holds a whole telephone: the area code and eight or nine
// digits.
bool IsCompletePhone(const QString& text);
