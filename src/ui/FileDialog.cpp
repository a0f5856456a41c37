/*
 * Every file dialog goes through a replaceable backend. The default backend builds Qt's own dialog
 * and runs it modally, then deletes it and returns the chosen paths. A proxy model rewrites the
 * dialog's size and date columns in the program's locale. qtFilter() turns the pipe-separated
 * filter form into Qt's form before the dialog is built.
 */
#include "ui/FileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStringList>

namespace {

// Qt's file list writes sizes and dates with the machine's own locale
// (often plain English: "13 Dec 2026", "1.12 KiB"), not with the program's:
// these two columns are written here with the program's, Brazilian, one.
class BrazilianFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Any other source model, and every other role, passes through unchanged.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            // A default-constructed QLocale is the application's default locale, not necessarily
            // the system's.
            const QLocale locale;
            // The columns of QFileSystemModel: name, size, type, date modified.
            if (index.column() == 1 && !files->isDir(source))
                return locale.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
            if (index.column() == 3)
                return locale.toString(files->lastModified(source), QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QStringList run(QFileDialog* dialog)
{
    // The guard turns null if the dialog is deleted during exec(), for example with its parent, so
    // the dialog is neither read nor deleted after it is gone.
    QPointer<QFileDialog> guard(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    QStringList chosen;
    if (guard && accepted)
        chosen = guard->selectedFiles();
    // Deleting a null pointer does nothing.
    delete guard.data();
    return chosen;
}

class WidgetBackend final : public FileDialog::Backend {
public:
    QString ask(QWidget* parent, FileDialog::Mode mode, const QString& caption, const QString& folder,
        const QString& filter) override
    {
        const QStringList chosen = run(FileDialog::createDialog(parent, mode, caption, folder, filter));
        // Cancel leaves no selection, which gives the empty path.
        return chosen.isEmpty() ? QString() : chosen.first();
    }
    QStringList askMany(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return run(FileDialog::createDialog(parent, FileDialog::Mode::OpenMany, caption, folder, filter));
    }
};

WidgetBackend g_widgetBackend;
// Tests swap the backend through setBackend(); it starts at the widget backend.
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

QFileDialog* FileDialog::createDialog(
    QWidget* parent, Mode mode, const QString& caption, const QString& folder, const QString& filter)
{
    // The filter is converted before Qt sees it, so the pipe form works here too.
    auto* dialog = new QFileDialog(parent, caption, folder, qtFilter(filter));
    // The list takes its own columns, so it is always Qt's dialog (a
    // desktop's native one would not show them).
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog owns the proxy.
    dialog->setProxyModel(new BrazilianFileColumns(dialog));
    switch (mode) {
    case Mode::Open:
        // Only one existing file can be chosen.
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::OpenMany:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Mode::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile lets the user type a name that does not exist yet.
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    }
    return dialog;
}

QString FileDialog::qtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts go in name and pattern pairs, and a trailing name without patterns is skipped. For
    // example, "Jpg|*.jpg|All (*.gif;*.jpg)|*.gif;*.jpg" gives "Jpg (*.jpg)" and "All (*.gif
    // *.jpg)".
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
    // nullptr puts the widget backend back.
    g_backend = backend ? backend : &g_widgetBackend;
}
