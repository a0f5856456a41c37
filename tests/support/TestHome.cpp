/*
 * Points the program's home variable at a temporary folder while the object lives, and reads or
 * writes whole files inside it.
 */
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestHome::TestHome()
    : m_previous(qgetenv("VARNEL_HOME"))
{
    qputenv("VARNEL_HOME", m_dir.path().toUtf8());
}

TestHome::~TestHome()
{
    // An empty saved value is taken as never set, so the variable is removed rather than restored
    // as empty.
    if (m_previous.isEmpty())
        qunsetenv("VARNEL_HOME");
    else
        qputenv("VARNEL_HOME", m_previous);
}

QString TestHome::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

bool TestHome::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = file(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray TestHome::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
