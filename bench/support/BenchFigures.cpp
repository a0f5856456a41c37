/*
 * Turns benchmark runs into figures: the median of timed runs, this process's memory read from the
 * Linux status file, and a timed psql run that serves as the baseline. memoryMb and psqlRunMs
 * return -1 when they fail.
 */
#include "BenchFigures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>

double median(QList<double> runs)
{
    std::sort(runs.begin(), runs.end());
    // The runs are sorted and the element at size/2 is taken, which is the upper middle for an
    // even count: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3. At least one run is needed.
    return runs.at(runs.size() / 2);
}

double memoryMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A line such as "VmRSS:   2048 kB" gives 2048 / 1024 = 2.0 MB: the first word after the
        // key, without its unit.
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double psqlRunMs(const QStringList& args, const QProcessEnvironment& environment)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("psql"), args);
    // Waits at most 300000 ms, five minutes. A timeout or a non-zero exit both count as a failure.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "psql failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}
