#include "ui/FileDialog.h"

#include <QFileDialog>

namespace {

class WidgetBackend final : public FileDialog::Backend {
public:
    QString ask(QWidget* parent, FileDialog::Mode mode, const QString& caption, const QString& folder,
                const QString& filter) override
    {
        if (mode == FileDialog::Mode::Open)
            return QFileDialog::getOpenFileName(parent, caption, folder, filter);
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    }
};

WidgetBackend g_widgetBackend;
FileDialog::Backend* g_backend = &g_widgetBackend;

} // namespace

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    return g_backend->ask(parent, Mode::Open, caption, folder, filter);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter)
{
    return g_backend->ask(parent, Mode::Save, caption, folder, filter);
}

void FileDialog::setBackend(Backend* backend)
{
    g_backend = backend ? backend : &g_widgetBackend;
}
