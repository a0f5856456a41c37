/*
 * Locates the netrc file and looks up the FTP login in it. FindNetrcAccount first refuses a file
 * other users can reach (CheckNetrcPrivate), then reads it as UTF-8. netrcWords splits it into
 * words, netrcEntries groups those into machine and default entries, and one entry is picked in
 * two passes. Errors carry a short headline and a detail naming the file and the machine, never a
 * password.
 */
#include "remittance/Netrc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

namespace {

// Splits a netrc file into its words, the way curl reads it: blanks separate
// words, a double-quoted word may hold blanks (with \" \\ \n \r \t escapes),
// a line starting with # is a comment, and a macro definition ("macdef NAME")
// runs to the next empty line.
QStringList netrcWords(const QString& text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // A # starts a comment only as the first non-blank character of a line; elsewhere it is part
    // of a word, so "password a#b" keeps a#b.
    bool lineStart = true;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == QLatin1Char('#')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        lineStart = false;
        QString word;
        if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                QChar d = text.at(i);
                // Inside quotes a backslash takes the next character: n, r and t become control
                // characters, and any other, such as a quote or a backslash, stands for itself.
                if (d == QLatin1Char('\\') && i + 1 < n) {
                    d = text.at(++i);
                    if (d == QLatin1Char('n'))
                        d = QLatin1Char('\n');
                    else if (d == QLatin1Char('r'))
                        d = QLatin1Char('\r');
                    else if (d == QLatin1Char('t'))
                        d = QLatin1Char('\t');
                }
                word += d;
                ++i;
            }
            // A missing closing quote lets the word run to the end of the text.
            ++i; // the closing quote
        } else {
            while (i < n && !text.at(i).isSpace())
                word += text.at(i++);
        }
        words << word;
        if (word == QLatin1String("macdef")) {
            // Skip the macro's name and body, up to an empty line.
            const qsizetype end = text.indexOf(QLatin1String("\n\n"), i);
            i = end < 0 ? n : end + 2;
            words.removeLast();
            lineStart = true;
        }
    }
    return words;
}

struct NetrcEntry {
    bool isDefault = false;
    QString machine;
    QString login;
    QString password;
    // Tells a password given as an empty quoted word apart from no password at all.
    bool hasPassword = false;
};

QList<NetrcEntry> netrcEntries(const QString& text)
{
    QList<NetrcEntry> entries;
    const QStringList words = netrcWords(text);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        // A machine, login, password or account keyword that ends the file has no value and is
        // ignored.
        const bool hasValue = i + 1 < words.size();
        if (w == QLatin1String("machine") && hasValue) {
            entries.append(NetrcEntry { false, words.at(++i), {}, {}, false });
        } else if (w == QLatin1String("default")) {
            entries.append(NetrcEntry { true, {}, {}, {}, false });
        } else if (entries.isEmpty()) {
            continue;
        } else if (w == QLatin1String("login") && hasValue) {
            // A repeated login or password in one entry replaces the earlier one; unknown words
            // are passed over.
            entries.last().login = words.at(++i);
        } else if (w == QLatin1String("password") && hasValue) {
            entries.last().password = words.at(++i);
            entries.last().hasPassword = true;
        } else if (w == QLatin1String("account") && hasValue) {
            ++i;
        }
    }
    return entries;
}

} // namespace

QString NetrcFilePath()
{
    const QString named = qEnvironmentVariable("NETRC");
    // A non-empty NETRC wins; an empty one counts as unset.
    if (!named.isEmpty())
        return named;
#ifdef Q_OS_WIN
    return QDir::homePath() + QStringLiteral("/_netrc");
#else
    return QDir::homePath() + QStringLiteral("/.netrc");
#endif
}

Status CheckNetrcPrivate(const QString& netrcPath)
{
#ifdef Q_OS_UNIX
    // Any group or other bit, execute included, refuses the file: mode 0640 fails, while 0600 or
    // 0400 passes.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A missing file passes here; the open in FindNetrcAccount then reports it.
    if (QFileInfo::exists(netrcPath) && (QFile::permissions(netrcPath) & others))
        return Error { QStringLiteral("O arquivo netrc não é protegido."),
            QStringLiteral("Outros usuários podem ler o arquivo %1, que guarda a senha FTP: ele não foi usado e nada "
                           "foi enviado. Corrija com: chmod 600 %1")
                .arg(netrcPath) };
#else
    Q_UNUSED(netrcPath)
#endif
    return {};
}

Result<NetrcAccount> FindNetrcAccount(const QString& netrcPath, const QString& machine, const QString& login)
{
    const QString missing = QStringLiteral("Senha FTP não encontrada.");
    const QString who = login.isEmpty() ? machine : login + QLatin1Char('@') + machine;
    if (const Status secret = CheckNetrcPrivate(netrcPath); !secret)
        return secret.error();
    QFile file(netrcPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error { missing,
            QStringLiteral("O arquivo netrc %1 não pôde ser lido (%2): ele deve ter a linha "
                           "\"machine %3 login USUARIO password SENHA\".")
                .arg(netrcPath, file.errorString(), machine) };
    const QList<NetrcEntry> entries = netrcEntries(QString::fromUtf8(file.readAll()));

    // An entry for exactly this machine first; a "default" entry only when none matches.
    for (bool wantDefault : { false, true }) {
        for (const NetrcEntry& e : entries) {
            if (e.isDefault != wantDefault)
                continue;
            // The machine name is compared without regard to case; the login, when given, must
            // match exactly.
            if (!wantDefault && e.machine.compare(machine, Qt::CaseInsensitive) != 0)
                continue;
            if (!login.isEmpty() && e.login != login)
                continue;
            // The first matching entry decides: one without a login or password is an error, and
            // later entries are not tried. Example: "machine a login x" followed by "default login
            // y password z", looked up for A with no login, fails on the first entry.
            if (e.login.isEmpty() || !e.hasPassword)
                return Error {
                    missing,
                    QStringLiteral("A entrada de %1 no arquivo netrc %2 não tem usuário e senha.").arg(who, netrcPath)
                };
            return NetrcAccount { e.login, e.password };
        }
    }
    return Error { missing, QStringLiteral("O arquivo netrc %1 não tem entrada para %2.").arg(netrcPath, who) };
}
