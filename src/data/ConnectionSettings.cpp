#include "data/ConnectionSettings.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"

#include <QSysInfo>

namespace {

QString firstOf(const QString& a, const QString& b, const QString& fallback = QString())
{
    if (!a.isEmpty())
        return a;
    if (!b.isEmpty())
        return b;
    return fallback;
}

} // namespace

ConnectionSettings ConnectionSettings::load()
{
    const IniFile ini(SettingsFilePath());
    const QString section = QStringLiteral("Banco");
    ConnectionSettings s;
    s.host = firstOf(ini.readString(section, QStringLiteral("Servidor")), qEnvironmentVariable("PGHOST"));
    const QString port = firstOf(ini.readString(section, QStringLiteral("Porta")), qEnvironmentVariable("PGPORT"));
    bool ok = false;
    const int p = port.toInt(&ok);
    s.port = ok && p > 0 ? p : -1;
    s.database = firstOf(ini.readString(section, QStringLiteral("Banco")), qEnvironmentVariable("PGDATABASE"),
        QStringLiteral("postgres"));
    s.user = firstOf(
        ini.readString(section, QStringLiteral("Usuario")), qEnvironmentVariable("PGUSER"), QStringLiteral("postgres"));
    s.station = ini.readString(section, QStringLiteral("Estacao")).trimmed();
    if (s.station.isEmpty())
        s.station = QSysInfo::machineHostName();
    return s;
}

QString ConnectionSettings::describe() const
{
    const QString h = host.isEmpty() ? QStringLiteral("(padrão)") : host;
    const QString p = port > 0 ? QString::number(port) : QStringLiteral("5432");
    return QStringLiteral("%1:%2/%3").arg(h, p, database);
}

QString ConnectionSettings::help()
{
    return QStringLiteral(
        "A seção [Banco] do Varnel.ini (Servidor, Porta, Banco, Usuario, Estacao) diz onde está o\n"
        "banco; o que ela não diz vem do ambiente do libpq (PGHOST, PGPORT, PGDATABASE, PGUSER). A senha\n"
        "vem só do arquivo de senhas do libpq (~/.pgpass, que só o usuário pode ler, ou PGPASSFILE) ou\n"
        "de PGPASSWORD. O programa instalado traz o esquema do banco em /usr/share/varnel/db e o\n"
        "script que atualiza um banco antigo em /usr/share/varnel/scripts/migrate.sh.");
}
