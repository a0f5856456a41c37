/*
 * Tests and displays CPF and CNPJ numbers. Both check-digit tests run one shared loop. It sums the
 * characters before the last two under two weight sequences at once, derives both check digits by
 * the modulus-11 rule and compares them with the text's last two characters. DocumentNumberCheck
 * chooses the test by the text's length and turns a failure into an outcome and a message for the
 * field. The mask functions fill a pattern's digit positions, and the unmask and format functions
 * strip punctuation first.
 */
#include "common/DocumentNumber.h"

#include <algorithm>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/');
}

// The value of one summed character: a digit, or (for a CNPJ) a capital
// letter counted as its code minus 48. -1 when it cannot be read.
int characterValue(QChar c, bool lettersAllowed)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (lettersAllowed && c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return c.unicode() - 48;
    return -1;
}

int checkDigit(int sum)
{
    const int r = sum % 11;
    // Remainders 0 and 1 give 0; a sum of 295 leaves 9 and gives 2.
    return r < 2 ? 0 : 11 - r;
}

QString conversionMessage(QChar c)
{
    return QStringLiteral("O caractere \"%1\" não é um número válido").arg(c);
}

// The shared body of both tests: weights are supplied per counted position i
// (1 for the first character counted).
template <class Weight1, class Weight2>
bool validate(const QString& text, bool lettersAllowed, Weight1 w1, Weight2 w2, QString* conversionError)
{
    // Cleared first, so a message from an earlier call cannot make this failure look like an
    // unreadable character.
    if (conversionError)
        conversionError->clear();
    const qsizetype n = text.size() - 2;
    if (n < 0)
        return false;
    int sum1 = 0;
    int sum2 = 0;
    // i counts only the characters that are summed, so separators never shift the weights.
    int i = 1;
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = text.at(k);
        if (isSeparator(c))
            continue;
        const int d = characterValue(c, lettersAllowed);
        if (d < 0) {
            if (conversionError)
                *conversionError = conversionMessage(c);
            return false;
        }
        sum1 += d * w1(i);
        sum2 += d * w2(i);
        ++i;
    }
    const int first = checkDigit(sum1);
    // The second check digit also weighs the first one by 2, as the position after the summed
    // characters.
    const int second = checkDigit(sum2 + 2 * first);
    // A letter or other non-digit in the check positions just fails here; it never sets
    // conversionError.
    return text.at(n) == QChar(u'0' + first) && text.at(n + 1) == QChar(u'0' + second);
}

} // namespace

QString StripPunctuation(const QString& text)
{
    const auto punctuation = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('/')
            || c == QLatin1Char(':');
    };
    // Most numbers are stored bare: hand back the same text, no copy.
    if (std::none_of(text.cbegin(), text.cend(), punctuation))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!punctuation(c))
            out.append(c);
    }
    return out;
}

bool ValidCPF(const QString& text, QString* conversionError)
{
    // CPF weights run 10..2 for the first check digit and 11..3 for the second.
    return validate(
        text, false, [](int i) { return 11 - i; }, [](int i) { return 12 - i; }, conversionError);
}

bool ValidCNPJ(const QString& text, QString* conversionError)
{
    // CNPJ weights over twelve characters are 5,4,3,2,9..2 for the first check digit and 6..2,9..3
    // for the second.
    return validate(
        text, true, [](int i) { return i < 5 ? 6 - i : 14 - i; }, [](int i) { return i < 6 ? 7 - i : 15 - i; },
        conversionError);
}

DocumentCheck DocumentNumberCheck(const QString& text, UnreadableCharacter unreadable)
{
    using Outcome = DocumentCheck::Outcome;
    if (text.isEmpty())
        return {};
    QString conversionError;
    const auto refused = [&](const QString& invalidMessage) -> DocumentCheck {
        // A non-empty conversionError means the test stopped at an unreadable character instead of
        // at a wrong check digit.
        if (!conversionError.isEmpty() && unreadable == UnreadableCharacter::ConversionError)
            return { Outcome::ConversionError, conversionError };
        return { Outcome::Invalid, invalidMessage };
    };
    if (text.size() == 11) {
        if (ValidCPF(text, &conversionError))
            return {};
        return refused(QStringLiteral("CPF Inválido"));
    }
    if (text.size() == 14) {
        if (ValidCNPJ(text, &conversionError))
            return {};
        return refused(QStringLiteral("CNPJ Inválido"));
    }
    // Any length other than 11 or 14 is refused without testing any digit.
    return { Outcome::Invalid, QStringLiteral("CNPJ ou CPF Inválido") };
}

QString ApplyDocumentMask(const QString& value, const QString& pattern)
{
    QString out;
    qsizetype next = 0;
    for (QChar p : pattern) {
        if (p == QLatin1Char('0')) {
            // Past the end of the value the digit positions become blanks: FormatCPF("123") gives
            // "123.   .   -  ".
            out.append(next < value.size() ? value.at(next) : QLatin1Char(' '));
            ++next;
        } else {
            out.append(p);
        }
    }
    if (next < value.size())
        out.append(value.mid(next));
    return out;
}

QString FormatCPF(const QString& value)
{
    return ApplyDocumentMask(value, QStringLiteral("000.000.000-00"));
}

QString FormatCNPJ(const QString& value)
{
    return ApplyDocumentMask(value, QStringLiteral("00.000.000/0000-00"));
}

QString UnmaskDocument(const QString& shown)
{
    // Trimming after stripping removes the trailing blanks that a short number leaves in the mask.
    return StripPunctuation(shown).trimmed();
}

QString FormatDocument(const QString& value)
{
    const QString number = StripPunctuation(value.trimmed());
    // A number of 12 or 13 characters goes through the CNPJ mask and shows blank positions at the
    // end.
    return number.size() < 12 ? FormatCPF(number) : FormatCNPJ(number);
}
