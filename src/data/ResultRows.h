#pragma once

#include "common/Result.h"

#include <QSqlQuery>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string_view>
#include <thread>

struct pg_result;

// The whole answer of one statement, read where the client library keeps it:
// a value becomes a QString or a number only when a row asks for it, without
// a QVariant in between. Over a hundred thousand rows that conversion is most
// of a list's reading. The answer no longer changes once received, so
// several threads may read rows at the same time.
class ResultRows {
public:
    // The answer of a query the driver holds whole (RunSqlWhole), which it
    // keeps alive; an error when the connection's driver is not PostgreSQL's.
    static Result<ResultRows> of(QSqlQuery query);

    int rows() const { return m_rows; }
    // The index of a column by its name in the statement, -1 when absent:
    // looked up once per statement, then used for every row.
    int column(const char* name) const;

    bool isNull(int row, int column) const;
    // Text columns, as the server sent them in UTF-8; empty for NULL.
    QString text(int row, int column) const;
    // The text as the server sent it (UTF-8), empty for NULL; valid while
    // this answer lives.
    std::string_view bytes(int row, int column) const;
    // Whole numbers (integer, bigint), empty for NULL or no number.
    std::optional<qint64> integer(int row, int column) const;
    // Numbers with decimals (numeric, double), empty for NULL or no number.
    std::optional<double> number(int row, int column) const;

private:
    ResultRows(QSqlQuery query, const pg_result* result);

    QSqlQuery m_query; // keeps the answer alive
    const pg_result* m_result = nullptr;
    int m_rows = 0;
};

// Texts that repeat down a column (a status, a state, a city) made once and
// shared by the rows that hold them, so that a long list allocates each such
// text once instead of once per row. Short texts only; a text met again
// after another took its place is simply made anew. One per thread, and
// never kept beyond the answer it reads.
class SharedTexts {
public:
    QString text(const ResultRows& rows, int row, int column);

private:
    struct Slot {
        std::string_view bytes;
        QString text;
        bool used = false;
    };
    std::array<Slot, 256> m_slots;
};

// Calls readStretch(first, last) over the rows [0, count), each row once: a
// long answer is shared between two threads, each turning stretches of rows
// into records, while a short one is not worth a thread. The stretches go
// to whichever thread is free, so a helper thread that the system starts
// late leaves more of them to this one instead of keeping it waiting.
// readStretch must only read shared state.
template <typename ReadStretch>
void ReadRowsInStretches(int count, ReadStretch&& readStretch)
{
    constexpr int kRowsWorthAThread = 20000;
    constexpr int kStretch = 4096;
    if (count < kRowsWorthAThread || std::thread::hardware_concurrency() < 2) {
        readStretch(0, count);
        return;
    }
    std::atomic<int> next { 0 };
    const auto readTaken = [&] {
        for (int first = next.fetch_add(kStretch); first < count; first = next.fetch_add(kStretch))
            readStretch(first, std::min(first + kStretch, count));
    };
    std::thread second(readTaken);
    readTaken();
    second.join();
}
