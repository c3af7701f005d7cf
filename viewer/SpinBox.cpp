/*
 * Sends the entered value when editing ends, by lost focus or Enter.
 */
#include "viewer/SpinBox.h"

#include <QKeyEvent>

void SpinBox::focusOutEvent(QFocusEvent *)
{
    // Turns the typed text into the value before it is read.
    interpretText();
    emit signalSendNewDifAxisX(value());
}

void SpinBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        interpretText();
        emit signalSendNewDifAxisX(value());
        return;
    }
    QSpinBox::keyPressEvent(event);
}
