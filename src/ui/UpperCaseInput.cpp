#include "ui/UpperCaseInput.h"

#include "ui/DocumentField.h"

#include <QLineEdit>

void InstallUpperCaseInput(QLineEdit* field)
{
    // The letters are turned before they reach the field, on the one way in
    // that typing, pasting and dropping share, so each edit stays one edit
    // of the user's (one undo step, one change signal with the final text).
    FilterDocumentInput(field, [](const QString& text) { return text.toUpper(); });
}
