/*
 * Refuses any text holding a character above U+00FF, naming the field and the first such character
 * in a message for the user.
 */
#include "data/Latin1.h"

Status CheckLatin1(const QString& field, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is read as one code point, so an emoji is reported by its real number,
        // for example U+1F600; a high surrogate at the very end is checked as a single unit.
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : text.at(i).unicode();
        if (code > 0xFF) {
            // A character beyond U+FFFF takes two UTF-16 units, so both are cut out to show it
            // whole; its number is printed in at least four upper-case hex digits.
            const QString ch = code > 0xFFFF ? text.mid(i, 2) : QString(text.at(i));
            return Error {
                QStringLiteral("O campo %1 contém o caractere \"%2\" (U+%3), que o banco de dados não aceita. "
                               "Nada foi gravado.")
                    .arg(field, ch, QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper())
            };
        }
    }
    return {};
}

Status CheckLatin1(const QString& field, const QVariant& value)
{
    // Values of any other type, such as numbers or dates, need no check and pass.
    if (value.typeId() == QMetaType::QString)
        return CheckLatin1(field, value.toString());
    return {};
}
