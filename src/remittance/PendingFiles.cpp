#include "remittance/PendingFiles.h"

#include "common/ProgramFolder.h"
#include "data/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace PendingFiles {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// rename() without replacing: the name was checked free before the commit,
// and a file found there now is someone else's.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: check, then rename.
    if (::access(to.constData(), F_OK) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// The hidden files of a folder by their published names, with the
// remittance number each name ends in.
QHash<QString, int> hiddenFiles(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+_(\\d{1,9})\\.xml)\\.tmp$"));
    QHash<QString, int> found;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            found.insert(m.captured(1), m.captured(2).toInt());
    }
    return found;
}

} // namespace

QString HiddenName(const QString& fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".tmp");
}

Status SyncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error { QStringLiteral("Não foi possível abrir a pasta %1: %2")
                           .arg(QDir::toNativeSeparators(folder), systemError(errno)) };
    const int failed = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    if (failed)
        return Error { QStringLiteral("Não foi possível gravar no disco a pasta %1: %2")
                           .arg(QDir::toNativeSeparators(folder), systemError(failed)) };
    return {};
}

Result<QString> WriteHidden(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    if (!QFileInfo(folder).isDir())
        return Error {
            QStringLiteral("A pasta de arquivos pendentes não existe: %1").arg(QDir::toNativeSeparators(folder))
        };
    const QString path = QDir(folder).filePath(HiddenName(fileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error { QStringLiteral("Não foi possível criar o arquivo %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()) };
    const auto fail = [&](const QString& why) {
        file.close();
        QFile::remove(path);
        return Error {
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(QDir::toNativeSeparators(path), why)
        };
    };
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(systemError(errno));
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    // The entry too, so that a remittance committed next can never have
    // lost its file to a power cut.
    if (Status s = SyncFolder(folder); !s) {
        QFile::remove(path);
        return s.error();
    }
    return path;
}

Status Publish(const QString& hiddenPath, const QString& finalPath)
{
    const int failed = renameNoReplace(encoded(hiddenPath), encoded(finalPath));
    if (failed == ENOENT && !QFileInfo::exists(hiddenPath) && QFileInfo::exists(finalPath)) {
        // Published meanwhile by a settling in another process.
    } else if (failed) {
        return Error { QStringLiteral("Não foi possível colocar o arquivo %1 em Pendentes: %2")
                           .arg(QDir::toNativeSeparators(finalPath),
                               failed == EEXIST ? QStringLiteral("já existe um arquivo com este nome")
                                                : systemError(failed)) };
    }
    return SyncFolder(QFileInfo(finalPath).absolutePath());
}

QString UnsettledWarning()
{
    return QStringLiteral("Arquivos de remessas interrompidas não puderam ser resolvidos agora; continuam guardados "
                          "e não são enviados. Serão resolvidos na próxima geração ou no próximo envio.");
}

QString AnotherStationGeneratingMessage()
{
    return QStringLiteral("Outra estação está gerando um arquivo de remessa neste momento. "
                          "Nada foi alterado; tente novamente em instantes.");
}

bool IsLockTimeout(const Error& error)
{
    return error.is(ErrorKind::LockTimeout);
}

Result<Settled> SettleInterrupted(TDTM& dtm, std::chrono::milliseconds wait)
{
    const QString pendentes = PendentesFolder();
    if (hiddenFiles(pendentes).isEmpty())
        return Settled {};

    Transaction tx(dtm);
    if (!tx.active())
        return tx.error();
    QSqlDatabase db = tx.database();
    if (auto set = RunSql(dtm, db, QStringLiteral("SET LOCAL lock_timeout = %1").arg(wait.count())); !set)
        return set.error();
    // The counter row, shared: every generation raises it before writing its
    // hidden file and holds it until its commit, so once this lock is held no
    // remittance is half-way, and none starts until the files are settled.
    if (auto held = RunSql(dtm, db, QStringLiteral("SELECT 1 FROM varnel.parametros FOR SHARE")); !held)
        return IsLockTimeout(held.error()) ? Error { AnotherStationGeneratingMessage() } : held.error();

    const QHash<QString, int> files = hiddenFiles(pendentes);
    QList<int> numbers;
    for (int n : files)
        numbers.append(n);
    auto existing = RunSql(dtm, db,
        QStringLiteral("SELECT DISTINCT \"REMESSA\" FROM varnel.titulo "
                       "WHERE \"REMESSA\" = ANY(CAST(:numbers AS integer[]))"),
        { { QStringLiteral("numbers"), IntArrayLiteral(numbers) } });
    if (!existing)
        return existing.error();
    QSet<int> committed;
    while (existing->next())
        committed.insert(existing->value(0).toInt());

    Settled settled;
    QStringList problems;
    const QString enviados = EnviadosFolder();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString& name = it.key();
        const QString hidden = QDir(pendentes).filePath(HiddenName(name));
        if (!committed.contains(it.value())) {
            // Its remittance never happened: nothing of it may be sent.
            if (QFile::remove(hidden) || !QFileInfo::exists(hidden))
                settled.removed.append(name);
            else
                problems
                    << QStringLiteral("Não foi possível apagar o arquivo %1.").arg(QDir::toNativeSeparators(hidden));
            continue;
        }
        if (QFileInfo::exists(QDir(enviados).filePath(name))) {
            problems << QStringLiteral("O arquivo %1 da remessa %2 não foi colocado em Pendentes: já existe um arquivo "
                                       "com este nome em Enviados.")
                            .arg(name)
                            .arg(it.value());
            continue;
        }
        if (Status s = Publish(hidden, QDir(pendentes).filePath(name)); !s)
            problems << s.error().message;
        else
            settled.published.append(name);
    }
    tx.rollback(); // nothing was written
    if (!problems.isEmpty())
        return Error { problems.join(QLatin1Char('\n')) };
    settled.published.sort();
    settled.removed.sort();
    return settled;
}

} // namespace PendingFiles
