#pragma once
// The application's error box: the error icon, the message and one OK button, titled with
// the application's title. Unlike a plain message box it stays usable whatever the
// message holds: a field's text of any length or any number of lines is wrapped anywhere
// and scrolls inside a box that fits on the screen, so the whole text can be read and the
// OK button is always in reach. Return, Space on the button, and Escape close it.

#include <QDialog>
#include <QString>

class QTextEdit;
class QPushButton;

class ErrorBox : public QDialog {
    Q_OBJECT

public:
    // Over the given window (centred on it when shown), or centred on the screen without
    // one.
    ErrorBox(const QString& title, const QString& text, QWidget* over);

    // The whole message, as shown.
    QString Text() const;
    QPushButton* OkButton() const { return ok_; }

private:
    void FitTextToScreen();

    QTextEdit* text_;
    QPushButton* ok_;
};
