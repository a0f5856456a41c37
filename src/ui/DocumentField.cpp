#include "ui/DocumentField.h"

#include "common/DocumentNumber.h"
#include "ui/MessageBox.h"

#include <QLineEdit>

bool ApplyDocumentNumberCheck(QWidget* parent, QLineEdit* field, const QString& textToTest)
{
    const DocumentCheck check = DocumentNumberCheck(textToTest);
    switch (check.outcome) {
    case DocumentCheck::Outcome::Valid:
        return true;
    case DocumentCheck::Outcome::Invalid:
        MessageBox::warning(parent, check.message);
        field->clear();
        field->setFocus();
        return false;
    case DocumentCheck::Outcome::ConversionError:
        MessageBox::error(parent, check.message);
        return false;
    }
    return false;
}

QString FilterDocumentKey(const QString& typed)
{
    QString out;
    for (QChar c : typed) {
        if (c.isDigit() && c.unicode() < 128)
            out.append(c);
        else if (c.unicode() < 128 && c.isLetter())
            out.append(c.toUpper());
    }
    return out;
}
