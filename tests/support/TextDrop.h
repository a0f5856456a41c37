#pragma once

#include <QString>

class QWidget;

// Drags a text from another program onto the widget and drops it there, as
// the windowing system delivers it; the focus stays where it was.
void DropText(QWidget* target, const QString& text);
