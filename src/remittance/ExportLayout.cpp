/*
 * Implements the two remittance layouts and the messages built around their checks.
 * XmlExportLayout takes its bytes from ExportFileWriter and checks a read-back only for truncation
 * and line ends. Cnab444ExportLayout forwards build and check to the CNAB 444 code, with the
 * settings it owns. LayoutFromSettings picks one layout from the ini file. CheckFailed asks the
 * chosen layout which title each finding's line holds.
 */
#include "remittance/ExportLayout.h"

#include "common/IniFile.h"
#include "remittance/cnab/Cnab444Check.h"
#include "remittance/cnab/Cnab444Settings.h"
#include "remittance/cnab/Cnab444Writer.h"

#include <QStringList>

QString TitleName(const RemittanceTitle& title)
{
    const QString number = title.row.NUM_TITULO ? title.row.NUM_TITULO->trimmed() : QString();
    // A missing or blank number falls back to the code alone, as in "de código 17".
    if (number.isEmpty())
        return QStringLiteral("de código %1").arg(title.COD_TITULO);
    return QStringLiteral("%1 (código %2)").arg(number).arg(title.COD_TITULO);
}

QString LayoutFinding::text() const
{
    QString where;
    if (line > 0)
        where = QStringLiteral("linha %1").arg(line);
    if (first > 0) {
        where += first == last ? QStringLiteral(", posição %1").arg(first)
                               : QStringLiteral(", posições %1-%2").arg(first).arg(last);
    }
    if (!field.isEmpty())
        where += QStringLiteral(" (%1)").arg(field);
    // With no line, position or field, the message stands alone.
    return where.isEmpty() ? message : where + QStringLiteral(": ") + message;
}

// ---- the factoring company's XML file

namespace {

// The lines of the XML file before its first row.
int xmlLinesBeforeRows()
{
    // The file with no rows has 70 lines: four opening lines, 60 column lines, then extends, the
    // two schema closers, and the rs:data and xml open and close lines. Taking off the two closing
    // lines leaves 68 before the first row. The count is computed once, on first use.
    static const int lines = int(ExportFileWriter::Build({}).count('\n')) - 2;
    return lines;
}

} // namespace

QString XmlExportLayout::name() const
{
    return QStringLiteral("xml");
}

QString XmlExportLayout::fileName(const RemittanceBatch& batch) const
{
    return ExportFileWriter::FileName(batch.CNPJ_EMPRESA, batch.remessa);
}

Result<QByteArray> XmlExportLayout::build(const RemittanceBatch& batch) const
{
    QVector<ExportRow> rows;
    rows.reserve(batch.titles.size());
    for (const RemittanceTitle& t : batch.titles)
        rows.append(t.row);
    return ExportFileWriter::Build(rows);
}

QVector<LayoutFinding> XmlExportLayout::check(const QByteArray& file) const
{
    // The writer's bytes are fixed by the format; what a read-back can still
    // catch is a file cut short or its line ends changed on the way.
    QVector<LayoutFinding> out;
    const QList<QByteArray> lines = file.split('\n');
    // A complete file ends in CR LF, so splitting on LF leaves an empty last piece. Even with no
    // rows there are 68 + 2 lines plus that piece, hence the minimum of 71.
    if (lines.size() < xmlLinesBeforeRows() + 3 || !lines.last().isEmpty()) {
        out.append(
            { 0, 0, 0, QString(), QStringLiteral("O arquivo está incompleto: não termina com </xml> e CR LF.") });
        return out;
    }
    if (!lines.first().startsWith("<?xml version=\"1.0\"?>"))
        out.append({ 1, 0, 0, QString(), QStringLiteral("a declaração XML não abre o arquivo") });
    // The empty last piece is not checked, and only the first line that lacks CR is reported.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).endsWith('\r')) {
            out.append({ i + 1, 0, 0, QString(), QStringLiteral("a linha termina só com LF; o arquivo pede CR LF") });
            break;
        }
    }
    // The next-to-last piece is the file's last real line.
    if (!lines.at(lines.size() - 2).startsWith("</xml>"))
        out.append({ int(lines.size()) - 1, 0, 0, QString(), QStringLiteral("o arquivo não termina com </xml>") });
    return out;
}

int XmlExportLayout::titleAtLine(int line, const RemittanceBatch& batch) const
{
    const int index = line - xmlLinesBeforeRows() - 1;
    return index >= 0 && index < batch.titles.size() ? index : -1;
}

// ---- the custodians' CNAB 444 file

Cnab444ExportLayout::Cnab444ExportLayout(const Cnab444Settings& settings)
    : m_settings(std::make_unique<Cnab444Settings>(settings))
{
}

Cnab444ExportLayout::~Cnab444ExportLayout() = default;

QString Cnab444ExportLayout::name() const
{
    return QStringLiteral("cnab444");
}

QString Cnab444ExportLayout::fileName(const RemittanceBatch& batch) const
{
    return Cnab444Writer::FileName(batch.date, batch.daySequence);
}

Result<QByteArray> Cnab444ExportLayout::build(const RemittanceBatch& batch) const
{
    return Cnab444Writer::Build(batch, *m_settings);
}

QVector<LayoutFinding> Cnab444ExportLayout::check(const QByteArray& file) const
{
    return Cnab444Check::verificar(file);
}

int Cnab444ExportLayout::titleAtLine(int line, const RemittanceBatch& batch) const
{
    // The header is line 1; the titles follow in the batch's order.
    const int index = line - 2;
    return index >= 0 && index < batch.titles.size() ? index : -1;
}

Result<std::unique_ptr<ExportLayout>> LayoutFromSettings(const IniFile& ini)
{
    auto kind = ReadLayoutKind(ini);
    if (!kind)
        return kind.error();
    // Any kind other than Xml reads the CNAB 444 settings, and their error is returned as it is.
    if (*kind == RemittanceLayoutKind::Xml)
        return std::unique_ptr<ExportLayout>(std::make_unique<XmlExportLayout>());
    auto settings = ReadCnab444Settings(ini);
    if (!settings)
        return settings.error();
    return std::unique_ptr<ExportLayout>(std::make_unique<Cnab444ExportLayout>(*settings));
}

Error CheckFailed(const ExportLayout& layout, const RemittanceBatch& batch, const QVector<LayoutFinding>& findings)
{
    QStringList lines;
    QString first;
    for (const LayoutFinding& f : findings) {
        const int index = layout.titleAtLine(f.line, batch);
        const QString text
            = index >= 0 ? QStringLiteral("título %1, %2").arg(TitleName(batch.titles.at(index)), f.text()) : f.text();
        // The first finding's text heads the summary. Every finding, the first included, goes into
        // the detail, one per line.
        if (first.isEmpty())
            first = text;
        lines << text;
    }
    return Error { QStringLiteral("O arquivo gerado não passou na verificação e nada foi gravado: %1.").arg(first),
        lines.join(QLatin1Char('\n')), ErrorKind::RefusedByRule };
}
