/*
 * Sets pt_BR as QLocale's default and installs Qt's pt_BR catalogue once per application, finding
 * an earlier one by its object name.
 */
#include "common/Portuguese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool UseBrazilianPortuguese()
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    // One catalogue per application: a second call leaves the first in place.
    auto* app = QCoreApplication::instance();
    // Without an application there is nowhere to install, so false; a catalogue already in place
    // counts as success.
    if (!app || app->findChild<QTranslator*>(QStringLiteral("qtbase_pt_BR")))
        return app != nullptr;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbase_pt_BR"));
    if (!translator->load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleting it keeps a failed translator from staying a child of the application, where the
        // lookup above would find it and stop a later try.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
