#include "app/ProgramIdentity.h"

#include "common/ProgramFolder.h"
#include "data/ConnectionSettings.h"
#include "ui/Icons.h"

#include <QApplication>

void ApplyProgramIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
    // Wayland's app id and the task bar's link to the desktop entry (and so
    // to its icon and name).
    QGuiApplication::setDesktopFileName(ApplicationId());
    // Every window without an icon of its own (the main window, the dialogs,
    // the report windows inside the main window) shows the program's.
    QApplication::setWindowIcon(ProgramIcon());
}

QString ApplicationId()
{
    return QStringLiteral(VARNEL_APP_ID);
}

QString DesktopProgramHelp()
{
    return QStringLiteral("Uso: varnel [--help | --version]\n"
                          "\n"
                          "Abre o Varnel: sacados, títulos, duplicatas, relatórios e remessas à factoring.\n"
                          "Na janela principal ficam os cadastros de sacados e de títulos, a impressão das\n"
                          "duplicatas e dos relatórios, e a geração e o envio das remessas de títulos à\n"
                          "factoring. O varnel-cli faz as mesmas tarefas sem janelas.\n"
                          "\n"
                          "Opções:\n"
                          "  --help       mostra esta ajuda\n"
                          "  --version    mostra a versão\n"
                          "\n"
                          "Pasta do programa:\n")
        + ProgramFolderHelp()
        + QStringLiteral("\n"
                         "\n"
                         "Banco de dados:\n")
        + ConnectionSettings::help() + QLatin1Char('\n');
}
