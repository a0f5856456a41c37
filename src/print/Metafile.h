#pragma once

#include "common/Result.h"
#include "print/Picture.h"

#include <QByteArray>

// Company logos drawn on Windows often come as metafiles. Both kinds load as
// vector pictures, so a printer or a PDF receives the drawing itself:
// - an enhanced metafile (.emf) through libemf2svg, drawn by QtSvg;
// - a Windows metafile (.wmf) through libwmf's player, drawn with QPainter;
//   its picture is the area its drawing covers, as libwmf's own converters
//   take it (a placeable header's blank margins are not kept).
// Contents that are not such a metafile, or that are cut short or damaged,
// give an error whose message says so in plain words.
Result<Picture> LoadEnhancedMetafile(const QByteArray& contents);
Result<Picture> LoadWindowsMetafile(const QByteArray& contents);
