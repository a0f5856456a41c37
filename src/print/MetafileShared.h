#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QtEndian>

// What the EMF and the WMF readers both use: the little-endian words both
// formats are made of, and the one refusal for a file that is not one.

inline quint32 u32At(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// kind: "EMF" or "WMF", as the user knows the file.
Error NotAMetafile(const char* kind);
