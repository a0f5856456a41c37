#include "ui/Icons.h"

#include <QApplication>

QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
}

QIcon ProgramIcon()
{
    // Pictures, not the drawing itself: no SVG icon engine to load at start.
    QIcon icon;
    for (const int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/varnel/%1.png").arg(size), QSize(size, size));
    return icon;
}
