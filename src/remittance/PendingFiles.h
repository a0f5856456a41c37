#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

class TDTM;

// The export files on their way into Pendentes. A generation writes its file
// under a hidden name (a leading dot: the transfer's listing leaves it out)
// that carries the random token of its remittance record, flushed to disk,
// before it commits, and publishes it under its own name only after the
// commit. A hidden file is thus the file of a remittance that may or may not
// have been committed; the record with its token, there or not, tells which.
// The number alone would not: after a lost commit another station may take
// the same number for its own titles.
namespace PendingFiles {

// How long a generation or a settling waits for another station's
// generation to end (the remittance counter row it holds).
inline constexpr std::chrono::milliseconds kLockWait { 10000 };

// A new random token for a remittance record: 32 hexadecimal digits.
QString NewToken();

// ".<name>.<token>.tmp": the name of an export file while it is not published.
QString HiddenName(const QString& fileName, const QString& token);

// Writes the bytes under the hidden name in the folder, a new file readable
// by its owner only, the file and its folder entry flushed to disk, and
// returns the hidden file's path.
Result<QString> WriteHidden(
    const QString& folder, const QString& fileName, const QString& token, const QByteArray& bytes);

// Gives the hidden file its name in the same folder and flushes the folder,
// so that the entry is on disk when this succeeds. A name already taken is
// never replaced. A hidden file that is gone while the named one is there was
// published by a settling in another process: that counts as done.
Status Publish(const QString& hiddenPath, const QString& finalPath);

// Flushes a folder's entries to disk.
Status SyncFolder(const QString& folder);

// What a settling did, by file name.
struct Settled {
    QStringList published;
    QStringList removed;
};

// Settles every hidden export file that an interrupted generation left in
// Pendentes: publishes it when the remittance record with its token exists,
// removes it when not. A hidden file of an older version (no token) is
// published only when titles carry its number and no record claims that
// number (a record means a newer generation took the number after it). The database is asked
// only when there is such a file, while holding the counter row, so that no
// generation can be half-way meanwhile; a generation of another station is
// waited for at most `wait`. Run before every generation and every sending.
Result<Settled> SettleInterrupted(TDTM& dtm, std::chrono::milliseconds wait = kLockWait);

// What a sending says when the settling failed: it goes on with the
// published files, and the hidden ones wait.
QString UnsettledWarning();

// The refusal when another station's generation held the counter too long.
QString AnotherStationGeneratingMessage();
// Whether a database error is a lock wait that ran out.
bool IsLockTimeout(const Error& error);

} // namespace PendingFiles
