/*
 * Fills a non-editable combo with the state codes and starts it unselected; code() reads index -1
 * as empty, and setCode matches trimmed, upper-cased text.
 */
#include "ui/TDBEstadoCombo.h"

#include "common/StateCodes.h"

TDBEstadoCombo::TDBEstadoCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    addItems(StateCodes());
    setCurrentIndex(-1);
}

QString TDBEstadoCombo::code() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

void TDBEstadoCombo::setCode(const QString& code)
{
    setCurrentIndex(code.isEmpty() ? -1 : findText(code.trimmed().toUpper()));
}
