#include "app/ProgramIdentity.h"
#include "app/TFMenu.h"
#include "common/Portuguese.h"
#include "data/TDTM.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before any window system is needed: they work on a terminal
    // without a display, and the manual page is made from the help.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(DesktopProgramHelp().toUtf8().constData(), stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("Varnel " VARNEL_VERSION "\n", stdout);
        return 0;
    }
    QApplication app(argc, argv);
    ApplyProgramIdentity();
    UseBrazilianPortuguese();

    TDTM dtm; // the data module, before the main window
    dtm.beginConnect(); // while the main window is being built
    TFMenu menu(dtm); // shown while the connection finishes
    menu.show();
    return app.exec();
}
