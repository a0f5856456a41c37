/*
 * Finds texts that are cut or printed over each other, both on a built page and in its written
 * PDF. Built pages are checked by drawing them through ReportRenderer and by comparing element
 * rectangles. PDFs go through pdftotext -bbox, and OverlappingWords compares the resulting word
 * boxes after they are converted to millimetres.
 */
#include "support/PageChecks.h"

#include "print/ReportRenderer.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString describe(const PrintElement& e)
{
    // A named element reads as name "text"; an unnamed one reads as its text alone.
    return e.name.isEmpty() ? e.text : e.name + QStringLiteral(" \"") + e.text + QLatin1Char('"');
}

QString unescape(QString text)
{
    // &amp; is replaced last, so an escaped "&amp;lt;" ends up as "&lt;" and is not turned into
    // "<".
    return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Boxes that share more than a sliver both ways.
bool overlap(const QRectF& a, const QRectF& b, double sliver)
{
    // Boxes that do not meet give an empty intersection with zero width and height, so they never
    // count.
    const QRectF common = a.intersected(b);
    return common.width() > sliver && common.height() > sliver;
}

} // namespace

QStringList CutTexts(const PrintPage& page, const QSizeF& pageSize, double dotsPerInch)
{
    QStringList cut;
    for (const PrintElement& e : page.elements) {
        if (e.kind != ElementKind::Text || e.text.isEmpty())
            continue;
        PrintPage alone;
        alone.elements << e;
        // Fill is cleared for both drawings, so only the text's own ink can differ.
        alone.elements.last().fill = QColor();
        const QImage drawn = ReportRenderer::pageImage(alone, pageSize, dotsPerInch);
        alone.elements.last().clip = false;
        // The first drawing keeps the element's own clip setting; an element that already does not
        // clip draws the same both times and is never reported.
        if (drawn != ReportRenderer::pageImage(alone, pageSize, dotsPerInch))
            cut << describe(e);
    }
    return cut;
}

QStringList OverlappingTexts(const PrintPage& page)
{
    QStringList pairs;
    for (qsizetype i = 0; i < page.elements.size(); ++i) {
        const PrintElement& a = page.elements.at(i);
        if (a.kind != ElementKind::Text || a.text.trimmed().isEmpty())
            continue;
        for (qsizetype j = i + 1; j < page.elements.size(); ++j) {
            const PrintElement& b = page.elements.at(j);
            // A margin of 0.01 in the rectangles' units lets texts that only touch at an edge
            // pass.
            if (b.kind == ElementKind::Text && !b.text.trimmed().isEmpty() && overlap(a.rect, b.rect, 0.01))
                pairs << describe(a) + QStringLiteral(" | ") + describe(b);
        }
    }
    return pairs;
}

QList<PdfWord> PdfWords(const QString& path, int page)
{
    QProcess p;
    const QString number = QString::number(page);
    // Setting both -f and -l to the page limits the output to that one page; "-" sends it to
    // standard output.
    p.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, path,
            QStringLiteral("-") });
    QList<PdfWord> words;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("pdftotext -bbox failed: %s", p.readAllStandardError().constData());
        return words;
    }
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // PDF points are 1/72 inch: a box at xMin 72 starts 25.4 mm from the left.
    const double mm = 25.4 / 72; // the boxes come in points
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words << PdfWord { unescape(m.captured(5)),
            QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm)) };
    }
    return words;
}

QList<PdfWord> PrintedWords(const PrintDocument& document, int page)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    if (const Status written = ReportRenderer::writePdf(document, path); !written.ok()) {
        qWarning("%s", qPrintable(written.error().fullText()));
        return {};
    }
    return PdfWords(path, page);
}

QStringList OverlappingWords(const QList<PdfWord>& words)
{
    QStringList pairs;
    // The boxes take the font's whole height, so lines set close touch a
    // little; words printed over each other share far more.
    for (qsizetype i = 0; i < words.size(); ++i) {
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            if (overlap(words.at(i).box, words.at(j).box, 0.5))
                pairs << words.at(i).text + QStringLiteral(" | ") + words.at(j).text;
        }
    }
    return pairs;
}
