/*
 * Gathers the connection target from Varnel.ini and libpq's environment, and turns the station's
 * name into the application_name option of the connection string. load fills the struct;
 * connectOptions passes the station through ApplicationName and then ConnInfoQuoted; describe and
 * help only build texts for people.
 */
#include "data/ConnectionSettings.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"

#include <QSysInfo>

namespace {

// Returns the first non-empty value; no trimming is done here, so an ini value made only of blanks
// still wins over the environment.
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
    // A missing, non-numeric, zero or negative port becomes -1, which describe shows as 5432 and
    // which leaves the choice to libpq.
    s.port = ok && p > 0 ? p : -1;
    s.database = firstOf(ini.readString(section, QStringLiteral("Banco")), qEnvironmentVariable("PGDATABASE"),
        QStringLiteral("postgres"));
    s.user = firstOf(
        ini.readString(section, QStringLiteral("Usuario")), qEnvironmentVariable("PGUSER"), QStringLiteral("postgres"));
    // Only the station is trimmed, so an Estacao key holding only blanks falls back to the host
    // name.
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

QString ConnectionSettings::connectOptions() const
{
    return QStringLiteral("connect_timeout=%1;application_name=%2")
        .arg(connectTimeoutSeconds)
        .arg(ConnInfoQuoted(ApplicationName(station)));
}

QString ApplicationName(const QString& station)
{
    QString name;
    // NFKD splits an accented letter into its base letter and a combining mark, so "São" becomes
    // "S", "a", a combining tilde and "o"; dropping the mark then leaves "Sao".
    for (const QChar c : station.normalized(QString::NormalizationForm_KD)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a letter decomposed above
        if (c == QLatin1Char(';'))
            name += QLatin1Char(' ');
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            name += c;
        else
            name += QLatin1Char('?');
    }
    // By this point every character is ASCII, so 63 UTF-16 units are also 63 bytes.
    return name.left(63);
}

QString ConnInfoQuoted(const QString& value)
{
    QString quoted = value;
    // Backslashes are doubled before quotes are escaped; in the other order, the backslash added
    // in front of a quote would be doubled too. Example: a'b\c becomes 'a\'b\\c'.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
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
