// Sends 100 small export files to a local FTP server with the FTP sender (a
// fresh connection per file) and uploads the same files with the curl
// command line, one invocation per file, and prints the ratio of the times.
// Each side runs three rounds; the best round of each counts.

#include "FtpTestServer.h"
#include "common/ProgramFolder.h"
#include "remittance/FtpSender.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Each round writes this many files, and both the sender and curl must leave exactly this many on
// the server, or the bench exits with 1.
constexpr int kFiles = 100;
// Only the fastest of these rounds counts for each side, so one slow round does not skew the
// ratio.
constexpr int kRounds = 3;

// Each payload is the XML header, eight rows and the closing tag, with CRLF line ends; the row
// codes run from n*10 to n*10+7, so file 3 holds codes 30 to 37 and no two files have the same
// content.
QByteArray exportFile(int n)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<xml>\r\n";
    for (int i = 0; i < 8; ++i)
        bytes += "  <z:row COD_TITULO=\"" + QByteArray::number(n * 10 + i) + "\" VALOR=\"1234.56\"/>\r\n";
    return bytes + "</xml>\r\n";
}

// The folder string is joined directly to the file name, so it must end with a separator.
QStringList writeFiles(const QString& folder)
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder + QStringLiteral("11222333000181_%1.xml").arg(i + 1);
        QFile f(path);
        // Files are named _1 to _100. On the first failed open or write the list comes back empty,
        // and callers catch this by comparing its size with kFiles.
        if (!f.open(QIODevice::WriteOnly) || f.write(exportFile(i)) < 0)
            return {};
        paths << path;
    }
    return paths;
}

// Only plain files are removed, not subfolders, so each round starts with empty folders for the
// count checks.
void clearFolder(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The build's default is used only when the environment does not already set the variable.
    if (qEnvironmentVariableIsEmpty("VARNEL_SOURCE_DIR"))
        qputenv("VARNEL_SOURCE_DIR", VARNEL_SOURCE_DIR_DEFAULT);

    TestHome home;
    FtpTestServer server;
    if (!server.start()) {
        out << "bench_ftp: " << server.error() << Qt::endl;
        return 1;
    }
    server.writeNetrc();
    server.configure();
    // NETRC is read only after writeNetrc and configure have run.
    const QString netrc = qEnvironmentVariable("NETRC");
    const QString curlSource = home.path() + QStringLiteral("curl/");
    // The URL ends with a slash, so curl's -T adds each local file's name to it and the remote
    // names match the sender's.
    const QByteArray url = "ftp://127.0.0.1:" + QByteArray::number(server.port()) + '/'
        + FtpTestServer::remoteFolderName().toUtf8() + '/';

    // A value of -1 means no round has finished yet, so the first round's time is taken as it is.
    qint64 bestSender = -1;
    qint64 bestCurl = -1;
    for (int round = 0; round < kRounds; ++round) {
        // The sender over Pendentes.
        clearFolder(EnviadosFolder());
        // The remote folder is emptied so that remoteFiles() counts only this round's uploads.
        clearFolder(server.remoteFolder());
        if (writeFiles(PendentesFolder()).size() != kFiles)
            return 1;
        QElapsedTimer timer;
        timer.start();
        // Only sendPending is timed, and writing the files is not.
        const FtpSender::Report report = FtpSender().sendPending();
        const qint64 senderMs = timer.elapsed();
        if (!report.allSent() || server.remoteFiles().size() != kFiles) {
            out << "bench_ftp: the sender did not send every file"
                << (report.error ? QStringLiteral(": ") + report.error->fullText() : QString()) << Qt::endl;
            return 1;
        }

        // The curl command line, one invocation per file, same mode, type and folder method.
        clearFolder(server.remoteFolder());
        const QStringList paths = writeFiles(curlSource);
        timer.restart();
        // Each file gets its own curl process, so the baseline pays a process start and a fresh
        // connection per file.
        for (const QString& path : paths) {
            QProcess curl;
            // -sS hides progress but still reports errors. "--ftp-port -" uses active mode on the
            // control connection's address. --use-ascii sends in ASCII, and singlecwd makes one
            // CWD and then uses the bare file name.
            curl.start(QStringLiteral("curl"),
                { QStringLiteral("-sS"), QStringLiteral("--ipv4"), QStringLiteral("--netrc-file"), netrc,
                    QStringLiteral("--ftp-port"), QStringLiteral("-"), QStringLiteral("--use-ascii"),
                    QStringLiteral("--ftp-method"), QStringLiteral("singlecwd"), QStringLiteral("-T"), path,
                    QString::fromUtf8(url) });
            // Each upload may take up to 60 seconds; a timeout or a non-zero exit stops the bench
            // and prints curl's stderr.
            if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
                out << "bench_ftp: curl failed: " << QString::fromUtf8(curl.readAllStandardError()) << Qt::endl;
                return 1;
            }
        }
        const qint64 curlMs = timer.elapsed();
        if (server.remoteFiles().size() != kFiles) {
            out << "bench_ftp: curl did not upload every file" << Qt::endl;
            return 1;
        }
        out << QStringLiteral("round %1: sender %2 ms, curl command line %3 ms")
                   .arg(round + 1)
                   .arg(senderMs)
                   .arg(curlMs)
            << Qt::endl;
        bestSender = bestSender < 0 ? senderMs : std::min(bestSender, senderMs);
        bestCurl = bestCurl < 0 ? curlMs : std::min(bestCurl, curlMs);
    }

    // The divisor is at least 1 ms, so a very fast curl round cannot divide by zero. For example,
    // sender 260 ms and curl 200 ms gives a ratio of 1.30.
    const double ratio = double(bestSender) / double(std::max<qint64>(bestCurl, 1));
    out << QStringLiteral("%1 files, one connection each: FtpSender %2 ms, curl command line %3 ms (baseline); "
                          "ratio %4 (target at most 1.30)")
               .arg(kFiles)
               .arg(bestSender)
               .arg(bestCurl)
               .arg(ratio, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
