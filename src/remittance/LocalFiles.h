#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>

// The local file operations of a remittance's way out: none follows a
// symbolic link, none replaces an entry, none falls back to a copy. An export
// file holds payers' CPF/CNPJ, names and addresses: it is created readable by
// its owner only.
namespace LocalFiles {

// Whether the name is taken in its folder by anything at all, a dangling
// link included (lstat).
bool EntryExists(const QString& path);

// The bytes of a regular file, opened without following a link. Anything
// else (a link, a folder, a pipe, a device) is refused with a message saying
// what it is.
Result<QByteArray> ReadRegularFile(const QString& path);

// A new file (never an existing name, never through a link) holding the
// bytes, mode 0600, flushed to disk. On failure nothing is left behind.
Status CreatePrivateFile(const QString& path, const QByteArray& bytes);

// Gives the entry a new name in the same file system, never replacing an
// entry already under the new name (renameat2 RENAME_NOREPLACE, or a hard
// link then an unlink where the flag is not known). The error number is 0
// on success; EEXIST when the name is taken.
int MoveNoReplace(const QString& from, const QString& to);

// Flushes a folder's entries to disk.
Status SyncFolder(const QString& folder);

// The message for a failed MoveNoReplace.
QString MoveErrorText(int error);

} // namespace LocalFiles
