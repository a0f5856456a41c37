#include "common/IniFile.h"

#include "common/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

std::function<void()>& beforeReplaceHook()
{
    static std::function<void()> hook;
    return hook;
}

// One line as stored: its bytes without the line end, the line end itself
// ("\r\n", "\n", or nothing on a last line without one) and its text.
struct Line {
    QByteArray bytes;
    QByteArray end;
    QString text;
};

// The file taken apart into lines. Files written by the old Windows program
// are in the ANSI code page; files written here are UTF-8. A file that is
// valid UTF-8 is read as such.
struct Contents {
    QByteArray bom;
    bool utf8 = true;
    QList<Line> lines;
};

QByteArray encode(const QString& text, bool utf8)
{
    return utf8 ? text.toUtf8() : text.toLatin1();
}

Contents parse(QByteArray bytes)
{
    Contents c;
    const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom)) {
        c.bom = bom;
        bytes.remove(0, bom.size());
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString whole = utf8.decode(bytes); // decoding is what finds bytes that are not UTF-8
    c.utf8 = !utf8.hasError();

    qsizetype pos = 0;
    while (pos < bytes.size()) {
        Line line;
        const qsizetype newline = bytes.indexOf('\n', pos);
        qsizetype end = newline < 0 ? bytes.size() : newline;
        if (newline >= 0 && end > pos && bytes.at(end - 1) == '\r')
            --end;
        line.bytes = bytes.mid(pos, end - pos);
        line.end = newline < 0 ? QByteArray() : bytes.mid(end, newline + 1 - end);
        line.text = c.utf8 ? QString::fromUtf8(line.bytes) : QString::fromLatin1(line.bytes);
        c.lines.append(line);
        pos = newline < 0 ? bytes.size() : newline + 1;
    }
    return c;
}

QByteArray serialize(const Contents& c)
{
    QByteArray out = c.bom;
    for (const Line& line : c.lines)
        out += line.bytes + line.end;
    return out;
}

// The section name of a "[name]" line, or a null string for any other line.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

// Splits "key=value"; false for comments and lines without '='.
bool splitKey(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

QString unquote(const QString& value)
{
    if (value.size() >= 2
        && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        return value.mid(1, value.size() - 2);
    return value;
}

// Where a key stands: the first line holding it in any block of the
// section, and the place after the last non-blank line of the section's
// first block, where a new key goes.
struct Place {
    qsizetype keyLine = -1;
    qsizetype sectionEnd = -1; // -1: no such section
    QString value;
};

Place locate(const QList<Line>& lines, const QString& section, const QString& key)
{
    Place place;
    bool inSection = false;
    bool firstBlock = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i].text);
        if (!name.isNull()) {
            firstBlock = false;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection && place.sectionEnd < 0) {
                place.sectionEnd = i + 1;
                firstBlock = true;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (firstBlock && !lines[i].text.trimmed().isEmpty())
            place.sectionEnd = i + 1;
        QString k, v;
        if (splitKey(lines[i].text, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            place.keyLine = i;
            place.value = unquote(v);
            return place;
        }
    }
    return place;
}

// A line break, another control character or a line or paragraph separator.
bool breaksTheLine(const QString& value)
{
    for (const QChar c : value) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

bool fitsLatin1(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The file's contents, empty when there is no file. Anything else that stops
// the reading is an error: writing then would replace what could not be read.
Result<Contents> load(const QString& path)
{
    QFile file(path);
    const auto unreadable = [&] {
        return Error { QStringLiteral("O arquivo de configuração existe mas não pôde ser lido; ele não foi alterado."),
            path + QStringLiteral(": ") + file.errorString() };
    };
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return Contents {};
        return unreadable();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    return parse(bytes);
}

} // namespace

void IniFile::setBeforeReplaceHook(std::function<void()> hook)
{
    beforeReplaceHook() = std::move(hook);
}

QString IniFile::readString(const QString& section, const QString& key) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return locate(parse(file.readAll()).lines, section, key).value;
}

QList<std::pair<QString, QString>> IniFile::readSection(const QString& section) const
{
    QList<std::pair<QString, QString>> out;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    bool inSection = false;
    for (const Line& line : parse(file.readAll()).lines) {
        const QString name = sectionOf(line.text);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString key, value;
        if (inSection && splitKey(line.text, &key, &value))
            out.append({ key, unquote(value) });
    }
    return out;
}

Status IniFile::write(const QString& section, const QString& key, const QString& value) const
{
    if (breaksTheLine(value))
        return Error { QStringLiteral("O valor não foi gravado no arquivo de configuração: ele contém uma quebra de "
                                      "linha ou outro caractere de controle."),
            QStringLiteral("%1 [%2] %3").arg(m_path, section, key) };

    Result<Contents> loaded = load(m_path);
    if (!loaded)
        return loaded.error();
    Contents& c = loaded.value();

    const QString entry = key + QLatin1Char('=') + value;
    // A value that the ANSI file cannot hold turns the whole file into UTF-8:
    // every other line keeps its text, though no longer its bytes.
    if (!c.utf8 && !fitsLatin1(entry)) {
        c.utf8 = true;
        for (Line& line : c.lines)
            line.bytes = line.text.toUtf8();
    }
    // New lines end as the file's lines do; a new file as the Windows program
    // wrote it.
    QByteArray lineEnd("\r\n");
    for (const Line& line : std::as_const(c.lines)) {
        if (!line.end.isEmpty()) {
            lineEnd = line.end;
            break;
        }
    }
    const auto insertAt = [&](qsizetype index, const QString& text) {
        if (index > 0 && c.lines[index - 1].end.isEmpty())
            c.lines[index - 1].end = lineEnd;
        c.lines.insert(index, Line { encode(text, c.utf8), lineEnd, text });
    };

    const Place place = locate(c.lines, section, key);
    if (place.keyLine >= 0) {
        Line& line = c.lines[place.keyLine];
        line.bytes = encode(entry, c.utf8);
        line.text = entry;
    } else if (place.sectionEnd >= 0) {
        insertAt(place.sectionEnd, entry);
    } else {
        if (!c.lines.isEmpty() && !c.lines.last().text.trimmed().isEmpty())
            insertAt(c.lines.size(), QString());
        insertAt(c.lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        insertAt(c.lines.size(), entry);
    }

    // QSaveFile writes a temporary file in the same folder and renames it
    // over the old one at commit.
    QSaveFile file(m_path);
    const auto failed = [&] {
        return Error { QStringLiteral("Não foi possível gravar o arquivo de configuração."),
            m_path + QStringLiteral(": ") + file.errorString() };
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    file.write(serialize(c));
    if (!file.flush())
        return failed();
    if (beforeReplaceHook())
        beforeReplaceHook()();
    if (!file.commit())
        return failed();
    return {};
}

QString ReadSetting(const QString& section, const QString& key)
{
    return IniFile(SettingsFilePath()).readString(section, key);
}

bool WriteSetting(const QString& section, const QString& key, const QString& value)
{
    return IniFile(SettingsFilePath()).writeString(section, key, value);
}
