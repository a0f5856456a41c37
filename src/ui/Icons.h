#pragma once

#include <QIcon>
#include <QStyle>

// An icon from the system theme, falling back to one of Qt's own.
QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback);
