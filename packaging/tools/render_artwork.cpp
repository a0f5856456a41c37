// Build tool: draws the main window's centred artwork, the product's name in
// its colours, as PNG pictures for ordinary and for double-density screens.
// Drawn once here, the window shows a finished picture: large letters in a
// second weight of the font cost every start of the program its time.
// Usage: render_artwork OUTPUT_FOLDER  (writes 1x.png and 2x.png)

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>

namespace {

QImage artwork(int scale)
{
    QImage picture(QSize(360, 140) * scale, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(QRectF(0, 0, 360, 140), 18, 18);
    QFont font = QGuiApplication::font();
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 360, 110), Qt::AlignCenter, QStringLiteral("Varnel"));
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(0, 90, 360, 40), Qt::AlignCenter, QStringLiteral("Títulos e remessas"));
    p.end();
    return picture;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: render_artwork OUTPUT_FOLDER\n");
        return 2;
    }
    // Without a font the name would be missing from the picture, silently.
    if (QFontDatabase::families().isEmpty()) {
        std::fprintf(stderr, "render_artwork: no font installed (fontconfig finds none)\n");
        return 1;
    }
    for (const int scale : { 1, 2 }) {
        // Written whole or not at all: the build may run this twice at once
        // for the targets that take the pictures.
        QSaveFile file(args.at(1) + QStringLiteral("/%1x.png").arg(scale));
        if (!file.open(QIODevice::WriteOnly) || !artwork(scale).save(&file, "PNG") || !file.commit()) {
            std::fprintf(stderr, "render_artwork: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
