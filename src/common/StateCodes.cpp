/*
 * Builds the fixed list of 28 two-letter state codes once and returns that same list by reference
 * on every call.
 */
#include "common/StateCodes.h"

const QStringList& StateCodes()
{
    // A function-local static is built on the first call and lives until exit, so the returned
    // reference never dangles; a caller that wants the list sorted or filtered must copy it first.
    static const QStringList codes = {
        QStringLiteral("AC"),
        QStringLiteral("AL"),
        QStringLiteral("AM"),
        QStringLiteral("AP"),
        QStringLiteral("BA"),
        QStringLiteral("CE"),
        QStringLiteral("DF"),
        QStringLiteral("ES"),
        QStringLiteral("FN"),
        QStringLiteral("GO"),
        QStringLiteral("MA"),
        QStringLiteral("MG"),
        QStringLiteral("MS"),
        QStringLiteral("MT"),
        QStringLiteral("PA"),
        QStringLiteral("PB"),
        QStringLiteral("PE"),
        QStringLiteral("PI"),
        QStringLiteral("PR"),
        QStringLiteral("RJ"),
        QStringLiteral("RN"),
        QStringLiteral("RO"),
        QStringLiteral("RR"),
        QStringLiteral("RS"),
        QStringLiteral("SC"),
        QStringLiteral("SE"),
        QStringLiteral("SP"),
        QStringLiteral("TO"),
    };
    return codes;
}
