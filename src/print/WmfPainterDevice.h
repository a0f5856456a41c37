#pragma once

#include <QRectF>
#include <libwmf/api.h>

class QPainter;

// libwmf plays the records (device contexts, objects, mapping modes) and
// calls a device layer for each thing drawn, in device units (points) inside
// the bounding box that its scan found. This device layer paints with
// QPainter; the caller scales the painter so that box fills the target.

// The device layer's data, one per player: where it paints now.
struct WmfCanvas {
    QPainter* painter = nullptr; // set only while the player plays
    QRectF box; // the scanned bounding box, device units
};

// Given to wmf_lite_create as its function option: fills in the device
// layer's functions, a WmfCanvas as the device data and the font measures.
void WmfPainterDevice(wmfAPI* api);

WmfCanvas* WmfCanvasOf(wmfAPI* api);
QRectF WmfRect(const wmfD_Coord& tl, const wmfD_Coord& br);
