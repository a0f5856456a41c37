#pragma once

#include <QIcon>
#include <QStyle>

// An icon from the system theme, falling back to one of Qt's own.
QIcon ThemeIcon(const QString& themeName, QStyle::StandardPixmap fallback);

// The program's own icon: the pictures drawn from packaging/icons/varnel.svg
// at build time, the same the installed desktop entry shows.
QIcon ProgramIcon();
