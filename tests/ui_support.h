#pragma once
// What the window's tests share: the error boxes on screen, and closing them again.

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QWidget>

#include "ui/error_display.h"

// Error boxes now visible.
inline int VisibleBoxes()
{
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(w) && w->isVisible();
    return boxes;
}

// The open box's text, or an empty text.
inline QString BoxText()
{
    QMessageBox* box = ErrorDisplay::OpenBox();
    return box ? box->text() : QString();
}

// Closes the open box, if any; true once none is left on screen.
inline bool CloseBoxes()
{
    if (QMessageBox* box = ErrorDisplay::OpenBox())
        box->close();
    return QTest::qWaitFor([] { return VisibleBoxes() == 0; }, 5000);
}
