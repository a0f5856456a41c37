/*
 * Spells an amount of money in Portuguese words. The value is first rounded to whole cents. The
 * reais are then split into groups of three digits for billions, millions, thousands and units,
 * and each group below 1000 is built from the three name tables and joined to its scale word. The
 * cents are spelled by the same group routine and appended last, and a negative value gets its
 * prefix only at the end.
 */
#include "common/AmountInWords.h"

#include <QStringList>
#include <cmath>

namespace {

constexpr long long maxCents = 99999999999999LL; // 999.999.999.999,99

const char* const units[] = { "", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove", "Dez",
    "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove" };
// Indexed by the tens digit; entries 0 and 1 stay empty because 1..19 come whole from units.
const char* const tens[]
    = { "", "", "Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa" };
const char* const hundreds[] = { "", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos", "Seiscentos",
    "Setecentos", "Oitocentos", "Novecentos" };

QString word(const char* w)
{
    return QString::fromUtf8(w);
}

// 1..999 in words, the parts joined by " e ".
QString groupInWords(int n)
{
    // Exactly 100 is "Cem"; 101..199 use "Cento", so 115 gives "Cento e Quinze".
    if (n == 100)
        return QStringLiteral("Cem");
    QStringList parts;
    if (n >= 100)
        parts << word(hundreds[n / 100]);
    const int rest = n % 100;
    // 1..19 have their own words; from 20 the tens word is followed by the units word, so 47 gives
    // "Quarenta e Sete" and 40 just "Quarenta".
    if (rest > 0 && rest < 20) {
        parts << word(units[rest]);
    } else if (rest >= 20) {
        parts << word(tens[rest / 10]);
        if (rest % 10)
            parts << word(units[rest % 10]);
    }
    return parts.join(QStringLiteral(" e "));
}

} // namespace

Result<QString> AmountInWords(double value)
{
    if (!std::isfinite(value))
        return Error { QStringLiteral("Valor acima do permitido") };
    const bool negative = value < 0;
    // The limit applies to the value as given, before it is taken to the cent:
    // 999.999.999.999,994 is already above it.
    if (std::fabs(value) > 999999999999.99)
        return Error { QStringLiteral("Valor acima do permitido") };
    const long long totalCents = std::llround(std::fabs(value) * 100.0);
    // Checked again after rounding, since the test above works on the unrounded double.
    if (totalCents > maxCents)
        return Error { QStringLiteral("Valor acima do permitido") };
    const long long whole = totalCents / 100;
    const int cents = int(totalCents % 100);

    QString text;
    if (whole == 0) {
        text = QStringLiteral("Zero");
    } else {
        static const char* const scaleOne[] = { "Bilhão", "Milhão", "Mil" };
        static const char* const scaleMany[] = { "Bilhões", "Milhões", "Mil" };
        // Billions, millions, thousands and units, e.g. 1234567 gives {0, 1, 234, 567}.
        const int groups[4] = { int(whole / 1000000000LL % 1000), int(whole / 1000000 % 1000), int(whole / 1000 % 1000),
            int(whole % 1000) };
        for (int g = 0; g < 4; ++g) {
            if (groups[g] == 0)
                continue;
            if (!text.isEmpty())
                text += g == 3 ? QStringLiteral(" e ") : QStringLiteral(", ");
            text += groupInWords(groups[g]);
            // Only the first three groups take a scale word; the singular is chosen when the group
            // is exactly 1, and "Mil" has the same form in both tables.
            if (g < 3)
                text += QLatin1Char(' ') + word(groups[g] == 1 ? scaleOne[g] : scaleMany[g]);
        }
        // A whole number of millions or billions reads "... de Reais", e.g. 3000000 gives "Três
        // Milhões de Reais", while 3000 gives "Três Mil Reais".
        if (whole % 1000000 == 0)
            text += QStringLiteral(" de");
    }
    // Zero reais also takes the plural: 0.10 reads "Zero Reais e Dez Centavos".
    text += whole == 1 ? QStringLiteral(" Real") : QStringLiteral(" Reais");
    if (cents != 0)
        text += QStringLiteral(" e ") + groupInWords(cents)
            + (cents == 1 ? QStringLiteral(" Centavo") : QStringLiteral(" Centavos"));
    // For 1000..1999 the text starts "Um Mil"; replacing the first two characters turns it into
    // "Hum Mil" and keeps the rest.
    if (whole >= 1000 && whole < 2000 && text.startsWith(QStringLiteral("Um ")))
        text.replace(0, 2, QStringLiteral("Hum"));
    // A value that rounds to zero cents, such as -0.004, reads without "Menos".
    if (negative && totalCents != 0)
        text.prepend(QStringLiteral("Menos "));
    return text;
}
