/*
 * Runs the poppler command-line tools on PDF files and turns their output into text, an image or a
 * count. Each call starts a new process and waits for it with a time limit. PdfText reports a
 * failure as text; the other functions report it as a null or negative result.
 */
#include "support/PdfText.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs a poppler tool; its standard output, or a null array when it fails.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning(
            "%s failed: %s %s", qPrintable(program), p.readAllStandardError().constData(), qPrintable(p.errorString()));
        return QByteArray();
    }
    const QByteArray out = p.readAllStandardOutput();
    // A tool that writes nothing may give a null array, so an empty non-null array is returned
    // instead and null means failure only.
    return out.isNull() ? QByteArray("") : out;
}

} // namespace

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError()) + p.errorString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage PdfPageImage(const QString& path, int page, int dotsPerInch)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    if (runTool(QStringLiteral("pdftoppm"),
            { QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"), number,
                QStringLiteral("-l"), number, QStringLiteral("-singlefile"), path, prefix })
            .isNull())
        return QImage();
    // -singlefile makes pdftoppm name the file as the prefix plus ".png", with no page number;
    // RGB32 gives opaque pixels that compare equal to qRgb values.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

int PdfImageCount(const QString& path)
{
    // Trimming drops the final newline: three images give five lines, so the count is 3; qMax
    // keeps output shorter than the headings at 0.
    const QByteArray list = runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path });
    if (list.isNull())
        return -1;
    // Two heading lines, then one line per image.
    return int(qMax<qsizetype>(0, list.trimmed().split('\n').size() - 2));
}
