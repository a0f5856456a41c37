/*
 * Chooses where the settings file and the two remittance folders live: VARNEL_HOME first, then the
 * executable's folder when the copy is portable, else the user's data folder. The path getters
 * each call ProgramFolder again and append their names to its trailing slash.
 */
#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

namespace {

// Makes the folder absolute against the current directory, collapses ".." and doubled slashes,
// then adds one '/': "a/../b" from "/home/u" gives "/home/u/b/", while "/" stays "/".
QString withSlash(const QString& folder)
{
    QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
    if (!cleaned.endsWith(QLatin1Char('/')))
        cleaned += QLatin1Char('/');
    return cleaned;
}

} // namespace

bool RunsInstalled(const QString& executableFolder)
{
    const QString folder = withSlash(executableFolder);
    // Thanks to the added slash, "/usr" itself becomes "/usr/" and matches, and "/usrlocal" does
    // not.
    if (folder.startsWith(QLatin1String("/usr/")))
        return true;
    // access() answers for the real user, as the kernel would on a write:
    // a folder of another owner, a read-only mount.
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("VARNEL_HOME");
    if (!home.isEmpty())
        return withSlash(home);
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (!RunsInstalled(executableFolder))
        return withSlash(executableFolder);
    const QString own = withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir().mkpath(own); // a failure shows at the first file written there
    return own;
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

QString ProgramFolderHelp()
{
    return QStringLiteral("O Varnel.ini e as pastas Pendentes e Enviados ficam na pasta do programa: a pasta\n"
                          "indicada pela variável de ambiente VARNEL_HOME; sem ela, a pasta do executável,\n"
                          "quando o usuário pode gravar nela e ela não fica em /usr (cópia portátil); no\n"
                          "programa instalado, a pasta de dados do usuário, ~/.local/share/Varnel\n"
                          "(ou $XDG_DATA_HOME/Varnel), criada no primeiro uso.");
}
