#include "remittance/FtpSender.h"

#include "common/FailureText.h"
#include "common/Files.h"
#include "common/ProgramFolder.h"
#include "remittance/FtpUpload.h"
#include "remittance/LocalFiles.h"
#include "remittance/SendingLock.h"

#include <QDir>
#include <algorithm>
#include <unistd.h>

namespace {

using Kind = FtpFileOutcome::Kind;

FtpFileOutcome failed(FtpFileOutcome outcome, Kind kind, const QString& error)
{
    outcome.kind = kind;
    outcome.error = error;
    return outcome;
}

// Both folders must let the file go from one to the other; otherwise
// nothing is uploaded, as a file the server has but that stays pending
// would be uploaded again at every sending.
QString unmovableFolders()
{
    QStringList problems;
    for (const QString& folder : { PendentesFolder(), EnviadosFolder() }) {
        const QByteArray path = QFile::encodeName(folder);
        if (::access(path.constData(), W_OK | X_OK) != 0)
            problems << QStringLiteral("a pasta %1 não permite gravar").arg(QDir::toNativeSeparators(folder));
    }
    return problems.join(QStringLiteral(" e "));
}

// Moves the file the server has into Enviados, never over another entry,
// and flushes both folders so the move outlives a power cut.
FtpFileOutcome moveToEnviados(FtpFileOutcome outcome, Kind done, const QString& sentPath)
{
    if (const int error = LocalFiles::MoveNoReplace(outcome.path, sentPath))
        return failed(outcome, Kind::NotMoved, LocalFiles::MoveErrorText(error));
    for (const QString& folder : { EnviadosFolder(), PendentesFolder() }) {
        if (Status synced = LocalFiles::SyncFolder(folder); !synced)
            return failed(outcome, Kind::NotMoved, synced.error().message);
    }
    outcome.kind = done;
    return outcome;
}

// Stores one file on a connection of its own and moves it to Enviados.
FtpFileOutcome sendOne(const FtpSettings& s, const NetrcAccount& account, SendingRecords* records, const QString& name,
    const FtpSender::Callbacks& callbacks)
{
    FtpFileOutcome outcome;
    outcome.name = name;
    outcome.path = PendentesFolder() + name;
    const QString sentPath = EnviadosFolder() + name;

    auto bytes = LocalFiles::ReadRegularFile(outcome.path);
    if (!bytes)
        return failed(outcome, Kind::NotRegular, bytes.error().message);

    // Moving over an entry of the same name (a dangling link too) would lose
    // one of the two, or write through the link: keep it pending.
    if (LocalFiles::EntryExists(sentPath))
        return failed(
            outcome, Kind::AlreadySent, QStringLiteral("Já existe um arquivo %1 na pasta Enviados.").arg(name));
    if (const QString problem = unmovableFolders(); !problem.isEmpty())
        return failed(outcome, Kind::NotMovable,
            QStringLiteral("Nada foi enviado: %1, e um arquivo enviado que não sai de Pendentes seria enviado de "
                           "novo.")
                .arg(problem));

    if (records) {
        const auto stored = records->storedOnServer(name);
        if (!stored)
            return failed(outcome, Kind::RecordUnknown, stored.error().fullText());
        if (*stored) {
            // An earlier sending stored it and was stopped before the move.
            outcome.storedAt = **stored;
            return moveToEnviados(outcome, Kind::AlreadyStored, sentPath);
        }
    }

    const FtpUploadResult upload = FtpUpload(s, account)
                                       .store(name, std::move(*bytes),
                                           { [&] {
                                                if (callbacks.storing)
                                                    callbacks.storing(name);
                                            },
                                               callbacks.progress });
    if (upload.curlCode != 0)
        outcome.explanation = TransferFailureText(upload.curlCode, s.server);
    switch (upload.kind) {
    case FtpUploadResult::Kind::Stored:
        break;
    case FtpUploadResult::Kind::ConnectionFailed:
        return failed(outcome, Kind::ConnectionFailed, upload.error);
    case FtpUploadResult::Kind::FolderFailed:
        return failed(outcome, Kind::FolderFailed, upload.error);
    case FtpUploadResult::Kind::UploadFailed:
        return failed(outcome, Kind::UploadFailed, upload.error);
    }

    // The move is what keeps the file from going out again; the record
    // stands in for it when the move cannot be made.
    QString unrecorded;
    if (records) {
        if (Status noted = records->markStored(name); !noted)
            unrecorded = noted.error().fullText();
    }
    outcome = moveToEnviados(outcome, Kind::Sent, sentPath);
    if (!unrecorded.isEmpty())
        outcome.error = outcome.error.isEmpty() ? unrecorded : outcome.error + QLatin1Char('\n') + unrecorded;
    return outcome;
}

} // namespace

FtpSender::FtpSender() = default;

FtpSender::FtpSender(FtpSettings settings)
    : m_settings(std::move(settings))
{
}

Result<FtpSettings> FtpSender::settings() const
{
    return m_settings ? Result<FtpSettings>(*m_settings) : FtpSettings::load();
}

Status FtpSender::check() const
{
    const auto s = settings();
    if (!s)
        return s.error();
    const auto found = s->account();
    if (!found)
        return found.error();
    return {};
}

int FtpSender::Report::sentCount() const
{
    return int(std::count_if(outcomes.begin(), outcomes.end(), [](const FtpFileOutcome& o) { return o.sent(); }));
}

FtpSender::Report FtpSender::sendPending(const Callbacks& callbacks) const
{
    Report report;
    // Held until the last file is moved: a second sending in this folder
    // would list, upload and move the same files.
    auto lock = SendingLock::acquire(m_lockWait);
    if (!lock) {
        report.error = lock.error();
        return report;
    }
    if (m_records) {
        if (Status settled = m_records->settle(); !settled)
            report.unsettled = settled.error();
    }

    // Taken once: files that arrive while sending wait for the next time.
    // Every entry but the hidden ones (files of generations under way):
    // links, pipes and folders are listed too, to be reported and skipped.
    const QStringList names
        = QDir(PendentesFolder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    report.listed = names;
    report.pending = int(names.size());
    if (names.isEmpty())
        return report;
    // As the program makes it at start; a folder removed meanwhile comes back.
    CreateWorkingFolder(EnviadosFolder());

    const auto s = settings();
    if (!s) {
        report.error = s.error();
        return report;
    }
    const auto found = s->account();
    if (!found) {
        report.error = found.error();
        return report;
    }

    for (int i = 0; i < report.pending; ++i) {
        if (callbacks.fileStarted)
            callbacks.fileStarted(i, report.pending, names.at(i));
        FtpFileOutcome outcome = sendOne(*s, *found, m_records, names.at(i), callbacks);
        if (callbacks.fileFinished)
            callbacks.fileFinished(outcome);
        report.outcomes.append(outcome);
        if (outcome.stopsSending())
            break;
    }
    return report;
}
