/*
 * Maps each Situacao and EventOrigin to the code the database stores and the name the user reads,
 * holds the rule for which situation may follow which, and converts money between text and whole
 * cents. SituacaoCode and SituacaoFromCode read the same table, so editing an entry changes both
 * directions at once. The origin codes are written out separately in OriginCode and
 * OriginFromCode, so a change to one of them must be made in both.
 */
#include "lifecycle/Situation.h"

#include "common/BrazilianFormat.h"

#include <QRegularExpression>

namespace {

struct Names {
    Situacao situacao;
    const char* code;
    const char* name;
};

constexpr Names kNames[] = {
    { Situacao::Enviado, "ENVIADO", "Enviado" },
    { Situacao::Aceito, "ACEITO", "Aceito" },
    { Situacao::Recusado, "RECUSADO", "Recusado" },
    { Situacao::Liquidado, "LIQUIDADO", "Liquidado" },
    { Situacao::Recomprado, "RECOMPRADO", "Recomprado" },
    { Situacao::Reaberto, "REABERTO", "Reaberto" },
};

// Searches the table linearly. A value that matches no entry gets the first entry's code and name.
const Names& names(Situacao s)
{
    for (const Names& n : kNames) {
        if (n.situacao == s)
            return n;
    }
    return kNames[0];
}

} // namespace

QString SituacaoCode(Situacao s)
{
    return QLatin1String(names(s).code);
}

std::optional<Situacao> SituacaoFromCode(const QString& code)
{
    for (const Names& n : kNames) {
        if (code == QLatin1String(n.code))
            return n.situacao;
    }
    return std::nullopt;
}

QString SituacaoName(Situacao s)
{
    return QLatin1String(names(s).name);
}

const QList<Situacao>& AllSituacoes()
{
    static const QList<Situacao> all = { Situacao::Enviado, Situacao::Aceito, Situacao::Recusado, Situacao::Liquidado,
        Situacao::Recomprado, Situacao::Reaberto };
    return all;
}

// Enviado may move to Aceito or Recusado, Aceito to Liquidado or Recomprado, and Recusado to
// Reaberto. Liquidado, Recomprado and Reaberto are final. For example, Aceito to Recusado returns
// false, and so does any situation to itself.
bool TransitionAllowed(Situacao from, Situacao to)
{
    switch (from) {
    case Situacao::Enviado:
        return to == Situacao::Aceito || to == Situacao::Recusado;
    case Situacao::Aceito:
        return to == Situacao::Liquidado || to == Situacao::Recomprado;
    case Situacao::Recusado:
        return to == Situacao::Reaberto;
    case Situacao::Liquidado:
    case Situacao::Recomprado:
    case Situacao::Reaberto:
        return false;
    }
    return false;
}

bool CarriesAmount(Situacao to)
{
    return to == Situacao::Liquidado || to == Situacao::Recomprado;
}

QString OriginCode(EventOrigin origin)
{
    return origin == EventOrigin::Retorno ? QStringLiteral("RETORNO") : QStringLiteral("DIGITADO");
}

std::optional<EventOrigin> OriginFromCode(const QString& code)
{
    if (code == QLatin1String("DIGITADO"))
        return EventOrigin::Digitado;
    if (code == QLatin1String("RETORNO"))
        return EventOrigin::Retorno;
    return std::nullopt;
}

QString OriginName(EventOrigin origin)
{
    return origin == EventOrigin::Retorno ? QStringLiteral("Arquivo de retorno") : QStringLiteral("Digitado");
}

// For "12,5", the groups are "12" and "5". The decimals are padded to "50", giving 12 * 100 + 50 =
// 1250 cents. A sign, a grouping point, a third decimal or more than 13 integer digits make the
// match fail. The 13-digit limit keeps the product well inside qint64.
std::optional<qint64> ParseAmount(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,13})(?:[.,](\\d{1,2}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString decimals = m.captured(2);
    while (decimals.size() < 2)
        decimals += QLatin1Char('0');
    return m.captured(1).toLongLong() * 100 + decimals.toLongLong();
}

// Works on the magnitude so the sign comes before the whole number. For -5, a = 5, a / 100 = 0 and
// a % 100 = 5, padded to "05", giving "-0.05".
QString CentsToDecimal(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    return sign + QString::number(a / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString FormatCents(qint64 cents)
{
    return FormatAmount(double(cents) / 100.0);
}
