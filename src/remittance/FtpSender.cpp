#include "remittance/FtpSender.h"

#include "common/Files.h"
#include "common/ProgramFolder.h"
#include "remittance/FtpUpload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

FtpFileOutcome failed(FtpFileOutcome outcome, FtpFileOutcome::Kind kind, const QString& error)
{
    outcome.kind = kind;
    outcome.error = error;
    return outcome;
}

// Stores one file on a connection of its own and moves it to Enviados.
FtpFileOutcome sendOne(
    const FtpSettings& s, const NetrcAccount& account, const QString& name, const FtpSender::Callbacks& callbacks)
{
    using Kind = FtpFileOutcome::Kind;
    FtpFileOutcome outcome;
    outcome.name = name;
    outcome.path = PendentesFolder() + name;
    const QString sentPath = EnviadosFolder() + name;

    // Moving over a file of the same name would lose one of the two: keep it pending.
    if (QFileInfo::exists(sentPath))
        return failed(
            outcome, Kind::AlreadySent, QStringLiteral("Já existe um arquivo %1 na pasta Enviados.").arg(name));

    QByteArray data;
    {
        QFile file(outcome.path);
        if (!QFileInfo(outcome.path).isFile())
            return failed(outcome, Kind::UploadFailed, QStringLiteral("A entrada não é um arquivo."));
        if (!file.open(QIODevice::ReadOnly))
            return failed(outcome, Kind::UploadFailed, file.errorString());
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return failed(outcome, Kind::UploadFailed, file.errorString());
    }
    const FtpUploadResult upload = FtpUpload(s, account)
                                       .store(name, std::move(data),
                                           { [&] {
                                                if (callbacks.storing)
                                                    callbacks.storing(name);
                                            },
                                               callbacks.progress });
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

    QDir().mkpath(EnviadosFolder());
    QFile stored(outcome.path);
    // A rename on the same file system; Qt copies and removes otherwise, and never overwrites.
    if (!stored.rename(sentPath))
        return failed(outcome, Kind::NotMoved, stored.errorString());
    outcome.kind = Kind::Sent;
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
    // Taken once: files that arrive while sending wait for the next time.
    const QStringList names = ListFiles(PendentesFolder());
    report.listed = names;
    report.pending = int(names.size());
    if (names.isEmpty())
        return report;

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
        FtpFileOutcome outcome = sendOne(*s, *found, names.at(i), callbacks);
        if (callbacks.fileFinished)
            callbacks.fileFinished(outcome);
        report.outcomes.append(outcome);
        if (outcome.stopsSending())
            break;
    }
    return report;
}
