#include "ui/Icons.h"

#include <QApplication>

QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
}
