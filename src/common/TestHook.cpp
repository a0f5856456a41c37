/*
 * Pauses the process at one named step when the test variable asks for it, and announces the pause
 * on standard output.
 */
#include "common/TestHook.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

void TestPausePoint(const char* step)
{
    // Read once per process, so later changes to the environment are not seen.
    static const QByteArray wanted = qgetenv("VARNEL_TEST_PAUSE_AT");
    if (wanted.isEmpty() || wanted != step)
        return;
    std::fprintf(stdout, "VARNEL_TEST_PAUSED %s\n", step);
    std::fflush(stdout);
    char line[64];
    (void)std::fgets(line, sizeof line, stdin);
}
