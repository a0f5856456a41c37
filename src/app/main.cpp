#include "app/TFMenu.h"
#include "common/Portuguese.h"
#include "data/TDTM.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    TDTM::preloadClientLibrary();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
    UseBrazilianPortuguese();

    TDTM dtm; // the data module, before the main window
    TFMenu menu(dtm); // connects and opens the parameters record
    menu.show();
    return app.exec();
}
