#pragma once

#include <QString>

// The program's folder: where Varnel.ini, Pendentes and Enviados live.
// It is the folder of the executable, unless the environment variable
// VARNEL_HOME names another one (tests and the local run use that).
// The result always ends with a '/'. It is computed at each call.
QString ProgramFolder();

// Full path of the settings file Varnel.ini in the program's folder.
QString SettingsFilePath();

// The two working folders of the remittance, with their trailing '/'.
QString PendentesFolder();
QString EnviadosFolder();
