#include "data/ResultRows.h"

#include <QSqlResult>
#include <QVariant>
#include <charconv>
#include <cstring>
#include <libpq-fe.h>

Result<ResultRows> ResultRows::of(QSqlQuery query)
{
    // PostgreSQL's driver hands its answer out as a PGresult pointer (named
    // after the struct behind libpq's typedef); a forward-only query would
    // hold only its current row there.
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    const bool whole = handle.isValid()
        && (qstrcmp(handle.typeName(), "pg_result*") == 0 || qstrcmp(handle.typeName(), "PGresult*") == 0);
    if (query.isForwardOnly() || !whole)
        return Error { QStringLiteral("A resposta do banco de dados não pôde ser lida."),
            QStringLiteral("no whole PostgreSQL result (driver handle %1)")
                .arg(QString::fromLatin1(handle.typeName())) };
    const auto* result = *static_cast<PGresult* const*>(handle.constData());
    return ResultRows(std::move(query), result);
}

ResultRows::ResultRows(QSqlQuery query, const pg_result* result)
    : m_query(std::move(query))
    , m_result(result)
    , m_rows(result ? PQntuples(result) : 0)
{
}

int ResultRows::column(const char* name) const
{
    if (!m_result)
        return -1;
    // PQfnumber folds an unquoted name to lower case: the columns here are
    // named in capitals, so the name goes quoted.
    const QByteArray quoted = '"' + QByteArray(name) + '"';
    return PQfnumber(m_result, quoted.constData());
}

bool ResultRows::isNull(int row, int column) const
{
    return column < 0 || PQgetisnull(m_result, row, column);
}

QString ResultRows::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

std::string_view ResultRows::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return { PQgetvalue(m_result, row, column), size_t(PQgetlength(m_result, row, column)) };
}

QString SharedTexts::text(const ResultRows& rows, int row, int column)
{
    if (rows.isNull(row, column))
        return {};
    const std::string_view bytes = rows.bytes(row, column);
    constexpr size_t kLongest = 48;
    if (bytes.empty() || bytes.size() > kLongest)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // FNV-1a over the bytes picks the slot.
    quint32 hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ quint8(c)) * 16777619u;
    Slot& slot = m_slots[hash % m_slots.size()];
    if (!slot.used || slot.bytes != bytes) {
        slot.bytes = bytes;
        slot.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        slot.used = true;
    }
    return slot.text;
}

namespace {

// A number in the server's text form, read whole or not at all.
template <typename T> std::optional<T> parsed(std::string_view text)
{
    T value {};
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || at != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> ResultRows::integer(int row, int column) const
{
    return parsed<qint64>(bytes(row, column));
}

std::optional<double> ResultRows::number(int row, int column) const
{
    return parsed<double>(bytes(row, column));
}
