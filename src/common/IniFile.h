#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>
#include <functional>

// Plain INI file access in the manner of the operating system's profile
// functions: every call opens the file, reads or writes one value and closes
// it again. Section and key names match without regard to case; values are
// kept byte for byte (no escaping), so a Windows path such as
// C:\Empresa\logo.bmp written by an older program reads back unchanged.
class IniFile {
public:
    explicit IniFile(QString path)
        : m_path(std::move(path))
    {
    }

    const QString& path() const { return m_path; }

    // The value of the key, without surrounding blanks; an empty text when
    // the file, the section or the key is missing, or the file is unreadable.
    QString readString(const QString& section, const QString& key) const;

    // Every key of the section with its value, in the file's order (all
    // blocks of the section); empty when the file or the section is missing.
    QList<std::pair<QString, QString>> readSection(const QString& section) const;

    // Writes the key, creating the file and the section when missing. The
    // file is replaced whole (a temporary file in the same folder, then a
    // rename), so a crash leaves the old file or the new one, never a part;
    // every other line keeps its bytes, its line end and its place. Nothing
    // is written for a value holding a line break or another control
    // character (it would add or change other keys), nor over an existing
    // file that cannot be read (what it holds would be lost).
    Status write(const QString& section, const QString& key, const QString& value) const;

    // write(), for callers that only need to know whether it worked.
    bool writeString(const QString& section, const QString& key, const QString& value) const
    {
        return write(section, key, value).ok();
    }

    // For tests: called once the new contents are complete in the temporary
    // file, just before it replaces the settings file.
    static void setBeforeReplaceHook(std::function<void()> hook);

private:
    QString m_path;
};

// The settings file Varnel.ini in the program's folder.
QString ReadSetting(const QString& section, const QString& key);
bool WriteSetting(const QString& section, const QString& key, const QString& value);
