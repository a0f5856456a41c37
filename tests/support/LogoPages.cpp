/*
 * Rasterises a printout with and without a metafile logo and compares the two, so a test learns
 * whether the logo landed in the right colours and changed nothing else. CheckMetafileLogoPrintout
 * builds both documents, writes the PDFs and checks the logo element. It then passes the two files
 * to CheckMetafileLogoPage, which works on pdftoppm images at kDpi. Both return the first problem
 * found as text.
 */
#include "support/LogoPages.h"

#include "common/IniFile.h"
#include "print/ReportRenderer.h"
#include "support/Metafiles.h"
#include "support/PdfText.h"

#include <QDebug>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kDpi = 100;

// Compares red, green and blue separately and ignores alpha; each channel may differ by up to the
// tolerance.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QRect toPixels(const QRectF& mm)
{
    // Converts millimetres to pixels at kDpi: 25.4 mm is 100 pixels, so a 10 mm edge becomes about
    // 39.4 pixels; toAlignedRect rounds outward to whole pixels that cover the rectangle.
    const double k = kDpi / 25.4;
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k).toAlignedRect();
}

} // namespace

QString CheckMetafileLogoPage(const QString& pdfWithLogo, const QString& pdfWithoutLogo, const QRectF& logoBox)
{
    const QImage with = PdfPageImage(pdfWithLogo, 1, kDpi);
    const QImage without = PdfPageImage(pdfWithoutLogo, 1, kDpi);
    if (with.isNull() || without.isNull())
        return QStringLiteral("pdftoppm gave no page");
    if (with.size() != without.size())
        return QStringLiteral("the pages differ in size");

    // Inside the box, away from its edges.
    const QRect box = toPixels(logoBox.adjusted(0.5, 0.5, -0.5, -0.5));
    int inked = 0, inkedWithout = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // Counts every pixel that is not white; the images come back as RGB32, so white reads
            // exactly as qRgb(255, 255, 255).
            inked += with.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            inkedWithout += without.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    // Uses integer arithmetic: a box of 40 by 20 pixels has an area of 800 and needs at least 600
    // inked pixels.
    const int area = box.width() * box.height();
    // The rectangle fills half the box, the ellipse most of the other half.
    if (inked < area * 3 / 4)
        return QStringLiteral("the logo's box is nearly blank: %1 of %2 pixels drawn").arg(inked).arg(area);
    if (inkedWithout != 0)
        return QStringLiteral("the box holds %1 drawn pixels without a logo").arg(inkedWithout);
    // Probes the middle row at a quarter and at three quarters of the width, which are the centres
    // of the blue half and the red half.
    const QPoint left(box.left() + box.width() / 4, box.center().y());
    const QPoint right(box.left() + box.width() * 3 / 4, box.center().y());
    if (!near(with.pixelColor(left), MetafileLogo::blue, 8))
        return QStringLiteral("the left of the logo is %1, not blue").arg(with.pixelColor(left).name());
    if (!near(with.pixelColor(right), MetafileLogo::red, 8))
        return QStringLiteral("the right of the logo is %1, not red").arg(with.pixelColor(right).name());

    // Outside the box, a millimetre of margin for smoothed edges.
    const QRect masked = toPixels(logoBox.adjusted(-1, -1, 1, 1));
    int different = 0;
    QPoint first;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            // Skips pixels inside the grown box; anywhere else, any exact difference counts.
            if (masked.contains(x, y) || with.pixel(x, y) == without.pixel(x, y))
                continue;
            // The post-increment keeps the position of the first difference only.
            if (different++ == 0)
                first = QPoint(x, y);
        }
    }
    if (different != 0)
        return QStringLiteral("%1 pixels outside the logo differ, the first at (%2, %3)")
            .arg(different)
            .arg(first.x())
            .arg(first.y());
    return QString();
}

QString CheckMetafileLogoPrintout(
    const std::function<Result<PrintDocument>()>& build, const QString& file, const QRectF& logoBox)
{
    // The directory and both PDFs are removed when the function returns, after the page check has
    // read them.
    QTemporaryDir dir;
    const QString without = dir.filePath(QStringLiteral("sem_logo.pdf"));
    const QString with = dir.filePath(QStringLiteral("com_logo.pdf"));
    // The plain build must come first, while the logo setting still stands as the test left it.
    const Result<PrintDocument> plain = build();
    if (!plain.ok())
        return QStringLiteral("without a logo: ") + plain.error().fullText();
    if (const Status written = ReportRenderer::writePdf(*plain, without); !written.ok())
        return QStringLiteral("without a logo: ") + written.error().fullText();

    // From here on, the setting names the fixture file, and it stays that way after this function
    // returns.
    if (!WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), MetafileFixture(file)))
        return QStringLiteral("the logo setting was not written");
    const Result<PrintDocument> doc = build();
    if (!doc.ok())
        return QStringLiteral("with the logo: ") + doc.error().fullText();
    if (!doc->notices.isEmpty())
        return QStringLiteral("notices: ") + doc->notices.join(QLatin1Char('|'));
    // value(0) avoids reading past an empty page list.
    const PrintElement* logo = doc->pages.value(0).find(QStringLiteral("QRImage1"));
    if (!logo || !logo->picture.isVector())
        return QStringLiteral("the first page has no drawing as its logo");
    if (logo->rect != logoBox) {
        QString rect;
        // QDebug writes the rectangle in its debug form into the string for the message.
        QDebug(&rect) << logo->rect;
        return QStringLiteral("the logo stands at ") + rect;
    }
    if (const Status written = ReportRenderer::writePdf(*doc, with); !written.ok())
        return QStringLiteral("with the logo: ") + written.error().fullText();
    return CheckMetafileLogoPage(with, without, logoBox);
}
