/*
 * Sends a widget a drag-enter and then a drop event carrying the text, at a point five pixels in
 * and halfway down.
 */
#include "support/TextDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

void DropText(QWidget* target, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at(5, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}
