/*
 * Builds two small queries from a table word and a column name: one tells whether a value appears
 * in a column, the other gives the next key after the current maximum. Names must pass a
 * plain-identifier test before they are put into SQL text; the looked-up value is bound as a
 * parameter.
 */
#include "data/RecordHelpers.h"

#include "data/Sql.h"
#include "data/TDTM.h"

#include <QRegularExpression>

namespace {

// Table words and column names are the program's own constants; they are
// still checked to be plain identifiers before they go into SQL text.
bool isIdentifier(const QString& word)
{
    // The pattern is compiled once and reused on every call.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(word).hasMatch();
}

Error notAnIdentifier(const QString& word)
{
    return Error { QStringLiteral("Nome de tabela ou coluna inválido: %1").arg(word) };
}

} // namespace

Result<bool> GetExists(TDTM& dtm, const QString& tableWord, const QString& column, const QString& value)
{
    auto fail = [](const QString& message) {
        return Error { QStringLiteral("Error: ") + message + QStringLiteral("Unidade: Ufuncoes rotina: GetExists") };
    };
    if (!isIdentifier(tableWord) || !isIdentifier(column))
        return fail(notAnIdentifier(isIdentifier(tableWord) ? column : tableWord).message);
    const QString quoted = QLatin1Char('"') + column + QLatin1Char('"');
    const QString sql
        = QStringLiteral("SELECT\n%1\nFROM %2%3\nWHERE\n%1 = :%4").arg(quoted, SchemaPrefix, tableWord, column);
    auto q = RunSql(dtm, sql, { { column, value } });
    if (!q)
        return fail(q.error().message);
    // The result is true when any row came back; the selected value itself is never read.
    return q->next();
}

Result<int> NextKey(TDTM& dtm, const QString& tableWord)
{
    if (!isIdentifier(tableWord))
        return notAnIdentifier(tableWord);
    const QString sql = QStringLiteral("SELECT max(\"COD_%1\") as seq FROM %2%1").arg(tableWord, SchemaPrefix);
    auto q = RunSql(dtm, sql);
    if (!q)
        return q.error();
    int current = 0;
    if (q->next()) {
        bool ok = false;
        // max over no rows is NULL, which toInt rejects, so an empty table counts as 0 and gets
        // key 1. Example: a maximum of 41 gives 42.
        current = q->value(QStringLiteral("seq")).toString().toInt(&ok);
        if (!ok)
            current = 0;
    }
    return current + 1;
}
