#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramFolder()
{
    QString folder = qEnvironmentVariable("VARNEL_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString SettingsFilePath()
{
    return ProgramFolder() + QStringLiteral("Varnel.ini");
}

QString PendentesFolder()
{
    return ProgramFolder() + QStringLiteral("Pendentes/");
}

QString EnviadosFolder()
{
    return ProgramFolder() + QStringLiteral("Enviados/");
}
