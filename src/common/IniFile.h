#pragma once

#include <QString>

// Plain INI file access in the manner of the operating system's profile
// functions: every call opens the file, reads or writes one value and closes
// it again. Section and key names match without regard to case; values are
// kept byte for byte (no escaping), so a Windows path such as
// C:\Empresa\logo.bmp written by an older program reads back unchanged.
// Lines that are not touched by a write are kept as they were.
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

    // Writes the key (creating the file and the section when missing).
    // Returns false when the file cannot be written.
    bool writeString(const QString& section, const QString& key, const QString& value) const;

private:
    QString m_path;
};

// The settings file Varnel.ini in the program's folder.
QString ReadSetting(const QString& section, const QString& key);
bool WriteSetting(const QString& section, const QString& key, const QString& value);
