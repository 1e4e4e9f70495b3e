#pragma once
// What the window's tests share: the error boxes on screen, and closing them again.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include "ui/error_box.h"
#include "ui/error_display.h"

// Error boxes now visible, wherever they sit (the window's boxes are its children).
inline int VisibleBoxes()
{
    int boxes = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        boxes += qobject_cast<ErrorBox*>(top) && top->isVisible();
    return boxes;
}

// The open box's text, or an empty text.
inline QString BoxText()
{
    ErrorBox* box = ErrorDisplay::OpenBox();
    return box ? box->Text() : QString();
}

// Closes the open box, if any; true once none is left on screen.
inline bool CloseBoxes()
{
    if (ErrorBox* box = ErrorDisplay::OpenBox())
        box->close();
    return QTest::qWaitFor([] { return VisibleBoxes() == 0; }, 5000);
}
