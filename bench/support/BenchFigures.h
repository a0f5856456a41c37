#pragma once

#include <QList>

// What the benchmarks share to turn their runs into figures.

// The middle run of several: one disturbed run moves it little.
double median(QList<double> runs);

// VmRSS ("VmRSS:") or VmHWM ("VmHWM:") of this process in MB; -1 when unreadable.
double memoryMb(const char* key);
