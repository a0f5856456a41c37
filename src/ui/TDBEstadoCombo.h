#pragma once

#include <QComboBox>

// The state-code list: a drop-down of the 28 codes in their fixed order, no
// typing, no selection until a value is set.
class TDBEstadoCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDBEstadoCombo(QWidget* parent = nullptr);

    // The chosen code, or an empty text.
    QString code() const;
    // Shows the code; an empty or unknown code shows no selection.
    void setCode(const QString& code);
};
