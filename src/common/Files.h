#pragma once

#include <QString>
#include <QStringList>

// The names of a folder's entries (normal files and subfolders; hidden and
// system entries left out), without the folder path and without "." and "..".
// Sorted by name, so the order is the same on every file system.
// A missing or empty folder gives an empty list.
QStringList ListFiles(const QString& folder);

// Creates the folder with any missing parents when it does not exist.
// The outcome is deliberately ignored by the callers (start-up).
bool CreateFolder(const QString& path);
