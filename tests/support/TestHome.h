#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program folder: VARNEL_HOME points at it for the test binary's
// life, so Varnel.ini, Pendentes and Enviados never touch a real one.
class TestHome {
public:
    TestHome();
    ~TestHome();

    QString path() const; // with a trailing '/'
    QString file(const QString& name) const { return path() + name; }
    // Writes a whole file (folders made as needed); false on failure.
    bool write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
