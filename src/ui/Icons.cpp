#include "ui/Icons.h"

#include <QApplication>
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
        if (mode == QIcon::Disabled) {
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

} // namespace

QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback)
{
    // As QIcon::fromTheme(name, fallback) decides, without making the
    // fallback (several pictures read) when the theme has the icon.
    QIcon icon = QIcon::fromTheme(themeName);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    return QApplication::style()->standardIcon(fallback);
}

QIcon ProgramIcon()
{
    // Pictures, not the drawing itself: no SVG icon engine to load at start.
    QMap<int, QString> files;
    for (const int side : { 16, 32, 48, 64, 128, 256 })
        files.insert(side, QStringLiteral(":/icons/varnel/%1.png").arg(side));
    return QIcon(new PicturesBySizeEngine(std::move(files)));
}
