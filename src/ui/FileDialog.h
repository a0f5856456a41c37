#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// Every file dialog of the program goes through here, so tests can answer it.
// An empty result means the user cancelled.
class FileDialog {
public:
    enum class Mode { Open, Save, OpenMany };

    class Backend {
    public:
        virtual ~Backend() = default;
        virtual QString ask(
            QWidget* parent, Mode mode, const QString& caption, const QString& folder, const QString& filter)
            = 0;
        // Several files to open; empty when cancelled. A backend that picks
        // one file at a time answers with that one.
        virtual QStringList askMany(
            QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
        {
            const QString path = ask(parent, Mode::Open, caption, folder, filter);
            return path.isEmpty() ? QStringList() : QStringList { path };
        }
    };

    static QString getOpenFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
    // One or more existing files.
    static QStringList getOpenFileNames(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
    static QString getSaveFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

    // A filter in Qt's form ("Jpg (*.jpg);;All (*.gif *.jpg)"). The dialogs
    // also take the older form of name and pattern pairs joined by '|', with
    // patterns separated by ';' ("Jpg|*.jpg|All (*.gif;*.jpg)|*.gif;*.jpg"),
    // and turn it into this one; a filter without '|' is returned unchanged.
    static QString qtFilter(const QString& filter);

    // The dialog the real backend runs, not yet shown: Qt's own file dialog
    // with the sizes and dates of its list written the Brazilian way
    // ("1,1 kB", "13/12/2026 10:00"), whatever the machine's locale.
    static QFileDialog* createDialog(
        QWidget* parent, Mode mode, const QString& caption, const QString& folder, const QString& filter);

    // Replaces the real dialogs (tests); nullptr restores them.
    static void setBackend(Backend* backend);
};
