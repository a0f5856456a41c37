#pragma once

#include <QString>

// The program's folder: where Varnel.ini, Pendentes and Enviados live.
// - VARNEL_HOME, when set, names it (tests and the local run use that);
// - a portable copy, whose executable sits in a folder the user may write
//   outside /usr, keeps them beside the executable;
// - an installed program (executable under /usr, or in a folder the user
//   cannot write) keeps them in the user's own data folder
//   (QStandardPaths::AppDataLocation, e.g. ~/.local/share/Varnel), made on
//   first use.
// The result always ends with a '/'. It is computed at each call.
QString ProgramFolder();

// Whether a program whose executable sits in this folder runs installed and
// so keeps its files in the user's data folder. Root may write under /usr but
// must not leave files beside the system's programs.
bool RunsInstalled(const QString& executableFolder);

// Full path of the settings file Varnel.ini in the program's folder.
QString SettingsFilePath();

// The two working folders of the remittance, with their trailing '/'.
QString PendentesFolder();
QString EnviadosFolder();

// The paragraph of the programs' help (and manual pages) that says where the
// program folder is.
QString ProgramFolderHelp();
