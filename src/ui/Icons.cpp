#include "ui/Icons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace {

// An icon drawn in several sizes, each picture read from its file only when
// a window first asks for about that size. QIcon::addFile reads every file
// at once, which costs the program's start a picture of each size.
class PicturesBySizeEngine : public QIconEngine {
public:
    explicit PicturesBySizeEngine(QMap<int, QString> files)
        : m_files(std::move(files))
    {
    }

    QIconEngine* clone() const override { return new PicturesBySizeEngine(*this); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : m_files.keys())
            sizes << QSize(side, side);
        return sizes;
    }

    // Pictures are made smaller to fit, never larger.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = pictureSide(size);
        const QSize picture(side, side);
        return picture.width() <= size.width() && picture.height() <= size.height()
            ? picture
            : picture.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = pictureSide(size);
        QPixmap& picture = m_read[side];
        if (picture.isNull())
            picture.load(m_files.value(side));
        const QSize fitted = actualSize(size, mode, QIcon::Off);
        QPixmap out = picture.size() == fitted || picture.isNull()
            ? picture
            : picture.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) { // as QIcon makes the other looks of a picture
            QStyleOption option;
            option.palette = QApplication::palette();
            out = QApplication::style()->generatedIconPixmap(mode, out, &option);
        }
        return out;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

private:
    // The smallest picture at least as large as asked, else the largest.
    int pictureSide(const QSize& size) const
    {
        const int wanted = qMax(size.width(), size.height());
        const auto it = m_files.lowerBound(wanted);
        return it != m_files.cend() ? it.key() : m_files.lastKey();
    }

    QMap<int, QString> m_files;
    QMap<int, QPixmap> m_read;
};

// The file name Qt's own styles draw a standard icon from, in sizes of 16,
// 32 and 128 pixels among Qt's resources; empty for an icon not listed.
// Made from these files when first drawn, a toolbar icon reads the one size
// it shows instead of all three.
QString qtPictureName(QStyle::StandardPixmap icon)
{
    switch (icon) {
    case QStyle::SP_DirHomeIcon:
        return QStringLiteral("dirclosed");
    case QStyle::SP_FileIcon:
        return QStringLiteral("file");
    case QStyle::SP_DialogSaveButton:
        return QStringLiteral("standardbutton-save");
    case QStyle::SP_ArrowUp:
        return QStringLiteral("up");
    case QStyle::SP_FileDialogListView:
        return QStringLiteral("viewlist");
    case QStyle::SP_FileDialogDetailedView:
        return QStringLiteral("viewdetailed");
    case QStyle::SP_FileDialogContentsView:
        return QStringLiteral("filecontents");
    case QStyle::SP_FileDialogInfoView:
        return QStringLiteral("fileinfo");
    case QStyle::SP_DialogCloseButton:
        return QStringLiteral("standardbutton-close");
    default:
        return {};
    }
}

// A standard icon as the program's style draws it.
QIcon standardIcon(QStyle::StandardPixmap icon)
{
    QStyle* style = QApplication::style();
    const QString name = qtPictureName(icon);
    // Another style (a desktop's own) may draw other pictures.
    const bool qtsOwnStyle = style->name() == QLatin1String("fusion") || style->name() == QLatin1String("windows");
    const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    if (name.isEmpty() || !qtsOwnStyle || !QFile::exists(folder + name + QStringLiteral("-16.png")))
        return style->standardIcon(icon);
    QMap<int, QString> files;
    for (const int side : { 16, 32, 128 })
        files.insert(side, folder + name + QStringLiteral("-%1.png").arg(side));
    return QIcon(new PicturesBySizeEngine(std::move(files)));
}

} // namespace

QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback)
{
    // As QIcon::fromTheme(name, fallback) decides, without making the
    // fallback (several pictures read) when the theme has the icon.
    QIcon icon = QIcon::fromTheme(themeName);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    return standardIcon(fallback);
}

QIcon ProgramIcon()
{
    // Pictures, not the drawing itself: no SVG icon engine to load at start.
    QMap<int, QString> files;
    for (const int side : { 16, 32, 48, 64, 128, 256 })
        files.insert(side, QStringLiteral(":/icons/varnel/%1.png").arg(side));
    return QIcon(new PicturesBySizeEngine(std::move(files)));
}
