/*
 * Maps each title kind to its two-letter stored code and to display words, and maps codes back to
 * kinds; every lookup by code goes through TitleKindCode, so the three codes are written in one
 * switch only.
 */
#include "common/TitleKind.h"

QString TitleKindCode(TitleKind kind)
{
    switch (kind) {
    case TitleKind::Cheque:
        return QStringLiteral("CH");
    case TitleKind::Duplicata:
        return QStringLiteral("DP");
    case TitleKind::Promissoria:
        return QStringLiteral("NP");
    }
    // Reached only for a value outside the three enumerators, for example one cast from an
    // integer.
    return {};
}

std::optional<TitleKind> TitleKindFromCode(const QString& code)
{
    for (TitleKind kind : { TitleKind::Cheque, TitleKind::Duplicata, TitleKind::Promissoria }) {
        if (code == TitleKindCode(kind))
            return kind;
    }
    return std::nullopt;
}

bool IsTitleKind(const QString& code, TitleKind kind)
{
    return code == TitleKindCode(kind);
}

QString TitleKindWords(TitleKind kind)
{
    switch (kind) {
    case TitleKind::Cheque:
        return QStringLiteral("Cheque");
    case TitleKind::Duplicata:
        return QStringLiteral("Duplicata");
    case TitleKind::Promissoria:
        return QStringLiteral("Nota Promissória");
    }
    return {};
}

QString TitleKindWords(const QString& code)
{
    const std::optional<TitleKind> kind = TitleKindFromCode(code);
    // An unknown code such as "XX" comes back unchanged, so a screen still shows what the table
    // holds.
    return kind ? TitleKindWords(*kind) : code;
}
