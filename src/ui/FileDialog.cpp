#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace {

class WidgetBackend final : public FileDialog::Backend {
public:
    QString ask(QWidget* parent, FileDialog::Mode mode, const QString& caption, const QString& folder,
        const QString& filter) override
    {
        if (mode == FileDialog::Mode::Open)
            return QFileDialog::getOpenFileName(parent, caption, folder, FileDialog::qtFilter(filter));
        return QFileDialog::getSaveFileName(parent, caption, folder, FileDialog::qtFilter(filter));
    }
    QStringList askMany(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileNames(parent, caption, folder, FileDialog::qtFilter(filter));
    }
};

WidgetBackend g_widgetBackend;
FileDialog::Backend* g_backend = &g_widgetBackend;

} // namespace

QString FileDialog::getOpenFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return g_backend->ask(parent, Mode::Open, caption, folder, filter);
}

QStringList FileDialog::getOpenFileNames(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return g_backend->askMany(parent, caption, folder, filter);
}

QString FileDialog::getSaveFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return g_backend->ask(parent, Mode::Save, caption, folder, filter);
}

QString FileDialog::qtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        // A name that already shows its patterns in brackets keeps its words only.
        if (name.endsWith(QLatin1Char(')'))) {
            const qsizetype open = name.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                name = name.left(open).trimmed();
        }
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void FileDialog::setBackend(Backend* backend)
{
    g_backend = backend ? backend : &g_widgetBackend;
}
