/*
 * Lays out a phone from its digits, cut to eleven, and IsCompletePhone judges a phone whole by the
 * length of that layout, so any change to the layout changes both.
 */
#include "common/Phone.h"

#include "common/TextUtils.h"

QString FormatPhone(const QString& text)
{
    QString digits = DigitsOf(text);
    digits.truncate(11);
    if (digits.isEmpty())
        return {};
    QString out = QLatin1Char('(') + digits.left(2);
    // One or two digits give only the open area code: "1" gives "(1".
    if (digits.size() <= 2)
        return out;
    const QString number = digits.mid(2);
    // A nine-digit mobile number keeps five digits before its hyphen.
    const qsizetype head = number.size() == 9 ? 5 : 4;
    out += QLatin1Char(')') + number.left(head);
    // Three to six digits leave nothing after the head, so no hyphen: "113" gives "(11)3".
    if (number.size() > head)
        out += QLatin1Char('-') + number.mid(head);
    return out;
}

bool IsCompletePhone(const QString& text)
{
    const QString laidOut = FormatPhone(text);
    // "(" + 2 + ")" + 4 + "-" + 4, or one digit more.
    return laidOut.size() == 13 || laidOut.size() == 14;
}
