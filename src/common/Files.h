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

// A working folder of the remittance (Pendentes, Enviados): its files hold
// payers' CPF/CNPJ, names and addresses, so it is created for its owner only
// (0700), and an existing one that this user owns is tightened to that.
// False when it is missing and cannot be made.
bool CreateWorkingFolder(const QString& path);
