#pragma once

#include "common/Result.h"

#include <QString>

// An account found in a netrc file. The password stays in memory only.
struct NetrcAccount {
    QString login;
    QString password;
};

// The netrc file curl would read: the one named by NETRC, else ~/.netrc.
QString NetrcFilePath();

// A netrc file that other users may read or change gives the password away:
// like the classic ftp client, the sender refuses to use it. The error says
// how to mend it (chmod 600).
Status CheckNetrcPrivate(const QString& netrcPath);

// The entry of the netrc file for exactly this machine (and this login when
// one is given). curl would log in as anonymous when nothing matches, so the
// sender looks the entry up itself and stops when it is missing, or when the
// file is not private (CheckNetrcPrivate). The error names the file, the
// machine and the login, never a password.
Result<NetrcAccount> FindNetrcAccount(const QString& netrcPath, const QString& machine, const QString& login);
