// Metafile logos: the EMF and WMF that libUEMF wrote load as vector pictures
// with their shapes in their colours and places, stay vector in a PDF, and
// damaged or mislabelled files are refused with a plain reason.

#include "print/BandedReport.h"
#include "print/PictureLoader.h"
#include "print/ReportRenderer.h"
#include "support/Metafiles.h"
#include "support/PdfText.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Within a few steps of the colour: the edges of shapes are smoothed, the
// inside of a shape is not.
bool sameColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

#define QVERIFY_COLOUR(image, x, y, expected)                                                                          \
    QVERIFY2(sameColour((image).pixelColor((x), (y)), (expected)),                                                     \
        qPrintable(QStringLiteral("(%1, %2) is %3, expected %4")                                                       \
                       .arg(x)                                                                                         \
                       .arg(y)                                                                                         \
                       .arg((image).pixelColor((x), (y)).name(), QColor(expected).name())))

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMetafiles : public QObject {
    Q_OBJECT
private slots:
    void fixturesAreMetafiles();
    void loadsShapesInTheirColours_data();
    void loadsShapesInTheirColours();
    void wmfBitmap();
    void drawsIntoItsBoxOnly_data();
    void drawsIntoItsBoxOnly();
    void staysVectorInPdf_data();
    void staysVectorInPdf();
    void refusesWhatIsNotAPicture_data();
    void refusesWhatIsNotAPicture();

private:
    QTemporaryDir m_dir;
};

void TestMetafiles::fixturesAreMetafiles()
{
    // The files are what Windows writes: an EMF header record with its
    // signature, and a placeable WMF header (key 9AC6CDD7).
    const QByteArray emf = contentsOf(MetafileFixture(QStringLiteral("logo.emf")));
    const QByteArray wmf = contentsOf(MetafileFixture(QStringLiteral("logo.wmf")));
    QVERIFY(emf.size() > 88);
    QCOMPARE(emf.mid(40, 4), QByteArray(" EMF"));
    QVERIFY(wmf.size() > 22);
    QCOMPARE(wmf.left(4), QByteArray("\xd7\xcd\xc6\x9a", 4));
}

void TestMetafiles::loadsShapesInTheirColours_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("emf") << QStringLiteral("logo.emf");
    QTest::newRow("wmf") << QStringLiteral("logo.wmf");
}

void TestMetafiles::loadsShapesInTheirColours()
{
    QFETCH(QString, file);
    const Result<Picture> picture = LoadPictureFile(MetafileFixture(file));
    QVERIFY2(picture.ok(), qPrintable(picture ? QString() : picture.error().fullText()));
    QVERIFY(picture->isVector());
    // 80 x 40 mm: twice as wide as high.
    const QSize size = picture->size();
    QVERIFY2(qAbs(size.width() - 2 * size.height()) <= 2,
        qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));

    const QImage image = picture->toImage(QSize(400, 200), Qt::white);
    QVERIFY_COLOUR(image, 100, 100, MetafileLogo::blue); // the rectangle, left half
    QVERIFY_COLOUR(image, 20, 20, MetafileLogo::blue);
    QVERIFY_COLOUR(image, 300, 100, MetafileLogo::red); // the ellipse's centre
    QVERIFY_COLOUR(image, 300, 10, MetafileLogo::red); // near its top
    QVERIFY_COLOUR(image, 395, 5, Qt::white); // the corners outside the ellipse: background
    QVERIFY_COLOUR(image, 395, 195, Qt::white);
    QVERIFY_COLOUR(image, 215, 5, Qt::white);
}

// A bitmap kept inside a WMF (a scanned logo) is drawn over its frame, top
// row on top.
void TestMetafiles::wmfBitmap()
{
    const Result<Picture> picture = LoadPictureFile(MetafileFixture(QStringLiteral("bitmap.wmf")));
    QVERIFY2(picture.ok(), qPrintable(picture ? QString() : picture.error().fullText()));
    const QImage image = picture->toImage(QSize(400, 200), Qt::white);
    QVERIFY_COLOUR(image, 100, 50, Qt::blue);
    QVERIFY_COLOUR(image, 300, 50, Qt::red);
    QVERIFY_COLOUR(image, 100, 150, Qt::green);
    QVERIFY_COLOUR(image, 300, 150, Qt::magenta);
}

void TestMetafiles::drawsIntoItsBoxOnly_data()
{
    loadsShapesInTheirColours_data();
}

void TestMetafiles::drawsIntoItsBoxOnly()
{
    QFETCH(QString, file);
    const Result<Picture> picture = LoadPictureFile(MetafileFixture(file));
    QVERIFY(picture.ok());
    // Stretched into a box of another shape somewhere on a page.
    QImage page(300, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QPen(Qt::green, 3));
    picture->draw(painter, QRectF(50, 100, 200, 150));
    painter.drawLine(0, 0, 10, 0); // the painter's own pen is kept
    painter.end();
    QVERIFY_COLOUR(page, 100, 175, MetafileLogo::blue);
    QVERIFY_COLOUR(page, 200, 175, MetafileLogo::red);
    QVERIFY_COLOUR(page, 248, 102, Qt::white);
    for (const QPoint outside : { QPoint(45, 175), QPoint(255, 175), QPoint(150, 95), QPoint(150, 255) })
        QVERIFY_COLOUR(page, outside.x(), outside.y(), Qt::white);
    QVERIFY_COLOUR(page, 5, 0, Qt::green);
}

void TestMetafiles::staysVectorInPdf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("images");
    QTest::newRow("emf") << MetafileFixture(QStringLiteral("logo.emf")) << 0;
    QTest::newRow("wmf") << MetafileFixture(QStringLiteral("logo.wmf")) << 0;
    // The control: a bitmap logo is an image in the PDF.
    QImage bitmap(40, 20, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    const QString bmp = m_dir.filePath(QStringLiteral("logo.bmp"));
    bitmap.save(bmp);
    QTest::newRow("bmp") << bmp << 1;
}

void TestMetafiles::staysVectorInPdf()
{
    QFETCH(QString, file);
    QFETCH(int, images);
    const Result<Picture> picture = LoadPictureFile(file);
    QVERIFY(picture.ok());
    BandedReport report;
    Band band(QStringLiteral("detail"), 50);
    band.add(BandElement::picture(QStringLiteral("QRImage1"), QRectF(10, 10, 80, 40), *picture));
    report.detail = band;
    report.rowCount = 1;
    const QString pdf = m_dir.filePath(QFileInfo(file).fileName() + QStringLiteral(".pdf"));
    QVERIFY(ReportRenderer::writePdf(report.build(), pdf).ok());
    QCOMPARE(PdfImageCount(pdf), images);
    // And the drawing is on the page where its box is: 5 + 10 .. 5 + 90 mm (margins of 5 mm).
    const QImage page = PdfPageImage(pdf, 1, 100);
    QVERIFY(!page.isNull());
    const double dots = 100 / 25.4;
    QVERIFY_COLOUR(
        page, qRound((5 + 30) * dots), qRound((3 + 30) * dots), images ? QColor(Qt::red) : MetafileLogo::blue);
}

void TestMetafiles::refusesWhatIsNotAPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    const QByteArray emf = contentsOf(MetafileFixture(QStringLiteral("logo.emf")));
    const QByteArray wmf = contentsOf(MetafileFixture(QStringLiteral("logo.wmf")));
    const QString notEmf
        = QStringLiteral("O arquivo não é um metarquivo EMF válido: está danificado ou é de outro tipo.");
    const QString notWmf
        = QStringLiteral("O arquivo não é um metarquivo WMF válido: está danificado ou é de outro tipo.");
    QTest::newRow("emf cut short") << "cortado.emf" << emf.left(emf.size() / 2) << notEmf;
    QTest::newRow("emf without its end") << "sem_fim.emf" << emf.left(emf.size() - 20) << notEmf;
    QByteArray badRecord = emf;
    const quint32 headerSize = qFromLittleEndian<quint32>(emf.constData() + 4);
    badRecord[headerSize + 4] = '\x03'; // the second record claims a size that is no multiple of 4
    QTest::newRow("emf with a broken record") << "registro.emf" << badRecord << notEmf;
    QTest::newRow("emf that is text") << "texto.emf" << QByteArray("isto nao e um desenho\n") << notEmf;
    QTest::newRow("empty emf") << "vazio.emf" << QByteArray() << notEmf;
    QTest::newRow("wmf that is text") << "texto.wmf" << QByteArray("Logotipo da empresa: ver pasta\r\n") << notWmf;
    QTest::newRow("wmf cut short") << "cortado.wmf" << wmf.left(40) << notWmf;
    QTest::newRow("empty wmf") << "vazio.wmf" << QByteArray() << notWmf;
    QTest::newRow("emf named wmf") << "trocado.wmf" << emf << notWmf;
    QTest::newRow("jpg that is text")
        << "texto.jpg" << QByteArray("nada")
        << QStringLiteral("O arquivo não é uma imagem JPG válida: está danificado ou é de outro tipo.");
    QTest::newRow("unknown kind") << "logo.cdr" << emf
                                  << QStringLiteral(
                                         "O arquivo não é de um formato de imagem conhecido (.cdr). Use JPG, BMP, "
                                         "GIF, ICO, EMF ou WMF.");
}

void TestMetafiles::refusesWhatIsNotAPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents);
    f.close();
    const Result<Picture> picture = LoadPictureFile(path);
    QVERIFY(!picture.ok());
    QCOMPARE(picture.error().message, reason);
    QCOMPARE(picture.error().detail, path);
}

QTEST_MAIN(TestMetafiles)
#include "tst_metafiles.moc"
