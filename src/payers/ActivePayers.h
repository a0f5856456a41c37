#pragma once

#include <QHash>
#include <QString>
#include <QVector>

// An active payer as the payer combo offers it.
struct SacadoAtivo {
    int codSacado = 0;
    QString nomeSacado;
    QString cpfCnpj;
};

// The active payers (status "A") as the title screen offers them and names
// its titles with them: alphabetically, as a reader of Portuguese looks a name
// up, and found by their number.
class ActivePayers {
public:
    ActivePayers() = default;
    // Puts the payers in the combo's order and indexes them by number.
    explicit ActivePayers(QVector<SacadoAtivo> payers);

    const QVector<SacadoAtivo>& rows() const { return m_payers; }
    qsizetype size() const { return m_payers.size(); }
    const SacadoAtivo& at(qsizetype i) const { return m_payers.at(i); }

    // Payers are found by their number with punctuation left out on both
    // sides: older versions stored some numbers with the mask's points,
    // slash and hyphen, and their titles with them.

    // The index in rows() of the payer of this number (the lowest key among
    // those holding it); -1 when none.
    int indexOf(const QString& cpfCnpj) const;
    // The same for a number written exactly as a payer row holds it: the
    // fast way for titles, most of which carry it so.
    int indexOfStored(const QString& cpfCnpj) const { return m_byStoredNumber.value(cpfCnpj, -1); }

private:
    QVector<SacadoAtivo> m_payers;
    QHash<QString, int> m_byDocument;
    QHash<QString, int> m_byStoredNumber; // the same payers by their number as stored
};
