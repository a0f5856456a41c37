#pragma once

#include <QString>

// The text repeated count times; empty for a count of 0 or less.
QString Replicate(const QString& text, int count);

// The text without surrounding blanks, with zeros put in front up to the
// target length (at most 50 of them). A longer text is never cut.
QString PadZeros(const QString& text, int length);

// The digits 0 to 9 of the text, in order; everything else left out.
QString DigitsOf(const QString& text);
