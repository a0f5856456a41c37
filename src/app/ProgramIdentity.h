#pragma once

#include <QString>

// The desktop program as the desktop knows it: its name and version, the
// application id that names its desktop entry, its AppStream record and its
// icon, and the icon itself on every window. Called once, right after the
// application object exists.
void ApplyProgramIdentity();

// The reverse-DNS application id (the build's single definition).
QString ApplicationId();

// What `varnel --help` prints (and the manual page varnel(1) says).
QString DesktopProgramHelp();
