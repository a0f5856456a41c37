#include "remittance/PendingFiles.h"

#include "common/ProgramFolder.h"
#include "data/Sql.h"
#include "remittance/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>

namespace PendingFiles {

namespace {

// A hidden file left in Pendentes: its published name, the token of its
// record, or for an older version's file no token and its remittance number.
struct HiddenFile {
    QString hidden;
    QString name;
    int number = 0;
    QString token;
};

QList<HiddenFile> hiddenFiles(const QString& folder)
{
    // A file of this version is known by its record's token, whatever its
    // layout names it; an older version's, without a token, only by the
    // number its XML name carries.
    static const QRegularExpression withToken(QStringLiteral("^\\.([^/]+)\\.([0-9a-f]{32})\\.tmp$"));
    static const QRegularExpression legacy(QStringLiteral("^\\.(.+_(\\d{1,9})\\.xml)\\.tmp$"));
    QList<HiddenFile> found;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (const QRegularExpressionMatch m = withToken.match(name); m.hasMatch())
            found.append({ name, m.captured(1), 0, m.captured(2) });
        else if (const QRegularExpressionMatch old = legacy.match(name); old.hasMatch())
            found.append({ name, old.captured(1), old.captured(2).toInt(), QString() });
    }
    return found;
}

// A PostgreSQL text array of tokens: hexadecimal digits only, so no quoting.
QString tokenArray(const QStringList& tokens)
{
    return QLatin1Char('{') + tokens.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

QString NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QString HiddenName(const QString& fileName, const QString& token)
{
    return QLatin1Char('.') + fileName + QLatin1Char('.') + token + QStringLiteral(".tmp");
}

Status SyncFolder(const QString& folder)
{
    return LocalFiles::SyncFolder(folder);
}

Result<QString> WriteHidden(
    const QString& folder, const QString& fileName, const QString& token, const QByteArray& bytes)
{
    if (!QFileInfo(folder).isDir())
        return Error {
            QStringLiteral("A pasta de arquivos pendentes não existe: %1").arg(QDir::toNativeSeparators(folder))
        };
    const QString path = QDir(folder).filePath(HiddenName(fileName, token));
    if (Status written = LocalFiles::CreatePrivateFile(path, bytes); !written)
        return written.error();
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
    const int failed = LocalFiles::MoveNoReplace(hiddenPath, finalPath);
    if (failed == ENOENT && !LocalFiles::EntryExists(hiddenPath) && LocalFiles::EntryExists(finalPath)) {
        // Published meanwhile by a settling in another process.
    } else if (failed) {
        return Error { QStringLiteral("Não foi possível colocar o arquivo %1 em Pendentes: %2")
                           .arg(QDir::toNativeSeparators(finalPath), LocalFiles::MoveErrorText(failed)) };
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

    const QList<HiddenFile> files = hiddenFiles(pendentes);
    QStringList tokens;
    QList<int> numbers;
    for (const HiddenFile& f : files) {
        if (f.token.isEmpty())
            numbers.append(f.number);
        else
            tokens.append(f.token);
    }
    // The tokens whose remittance committed.
    QSet<QString> recorded;
    auto records = RunSql(dtm, db,
        QStringLiteral("SELECT \"TOKEN\" FROM varnel.remessa WHERE \"TOKEN\" = ANY(CAST(:tokens AS text[]))"),
        { { QStringLiteral("tokens"), tokenArray(tokens) } });
    if (!records)
        return records.error();
    while (records->next())
        recorded.insert(records->value(0).toString());
    // An older version's files: numbers that titles carry and no record claims.
    QSet<int> legacyCommitted;
    if (!numbers.isEmpty()) {
        auto existing = RunSql(dtm, db,
            QStringLiteral("SELECT DISTINCT T.\"REMESSA\" FROM varnel.titulo T "
                           "WHERE T.\"REMESSA\" = ANY(CAST(:numbers AS integer[])) AND NOT EXISTS "
                           "(SELECT 1 FROM varnel.remessa R WHERE R.\"REMESSA\" = T.\"REMESSA\")"),
            { { QStringLiteral("numbers"), IntArrayLiteral(numbers) } });
        if (!existing)
            return existing.error();
        while (existing->next())
            legacyCommitted.insert(existing->value(0).toInt());
    }

    Settled settled;
    QStringList problems;
    const QString enviados = EnviadosFolder();
    for (const HiddenFile& f : files) {
        const QString hidden = QDir(pendentes).filePath(f.hidden);
        const bool committed = f.token.isEmpty() ? legacyCommitted.contains(f.number) : recorded.contains(f.token);
        if (!committed) {
            // Its remittance never happened: nothing of it may be sent.
            if (QFile::remove(hidden) || !LocalFiles::EntryExists(hidden))
                settled.removed.append(f.name);
            else
                problems
                    << QStringLiteral("Não foi possível apagar o arquivo %1.").arg(QDir::toNativeSeparators(hidden));
            continue;
        }
        if (LocalFiles::EntryExists(QDir(enviados).filePath(f.name))) {
            problems << QStringLiteral("O arquivo %1 não foi colocado em Pendentes: já existe um arquivo "
                                       "com este nome em Enviados.")
                            .arg(f.name);
            continue;
        }
        if (Status s = Publish(hidden, QDir(pendentes).filePath(f.name)); !s)
            problems << s.error().message;
        else
            settled.published.append(f.name);
    }
    tx.rollback(); // nothing was written
    if (!problems.isEmpty())
        return Error { problems.join(QLatin1Char('\n')) };
    settled.published.sort();
    settled.removed.sort();
    return settled;
}

} // namespace PendingFiles
