#include "payers/ActivePayers.h"

#include "common/DocumentNumber.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

ActivePayers::ActivePayers(QVector<SacadoAtivo> payers)
{
    // Alphabetically, as a reader of Portuguese looks a name up ("Átila"
    // before "Bruno"), whatever the database's collation.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::stable_sort(payers.begin(), payers.end(), [&collator](const SacadoAtivo& a, const SacadoAtivo& b) {
        const int byName = collator.compare(a.nomeSacado, b.nomeSacado);
        return byName != 0 ? byName < 0 : a.codSacado < b.codSacado;
    });
    // The payer of a number is its lowest key, as a lookup by the number
    // finds it; punctuation that an older version stored does not count.
    for (int i = 0; i < payers.size(); ++i) {
        const QString number = StripPunctuation(payers.at(i).cpfCnpj);
        const auto found = m_byDocument.constFind(number);
        if (found == m_byDocument.cend() || payers.at(*found).codSacado > payers.at(i).codSacado)
            m_byDocument.insert(number, i);
    }
    for (auto it = m_byDocument.cbegin(); it != m_byDocument.cend(); ++it)
        m_byStoredNumber.insert(payers.at(*it).cpfCnpj, *it);
    m_payers = std::move(payers);
}

int ActivePayers::indexOf(const QString& cpfCnpj) const
{
    return m_byDocument.value(StripPunctuation(cpfCnpj), -1);
}
