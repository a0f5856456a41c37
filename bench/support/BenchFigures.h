#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QStringList>

// What the benchmarks share to turn their runs into figures.

// The middle run of several: one disturbed run moves it little.
double median(QList<double> runs);

// VmRSS ("VmRSS:") or VmHWM ("VmHWM:") of this process in MB; -1 when unreadable.
double memoryMb(const char* key);

// psql run with these arguments, its rows written to nowhere, timed from its
// start (connection included) to its end: the baseline most figures stand
// beside. -1, with psql's complaint on stderr, when it fails.
double psqlRunMs(const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
