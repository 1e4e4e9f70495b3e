#include "ui/error_display.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include <new>

#include "platform/app_title.h"
#include "platform/error_message.h"
#include "platform/errors.h"

namespace {
QPointer<QMessageBox> gOpenBox;
} // namespace

QString ErrorDisplay::Title()
{
    const QStringList arguments = QCoreApplication::arguments();
    const std::string program = arguments.isEmpty() ? std::string() : arguments.first().toStdString();
    return QString::fromStdString(ApplicationTitle(program));
}

QMessageBox* ErrorDisplay::OpenBox()
{
    return gOpenBox && gOpenBox->isVisible() ? gOpenBox.data() : nullptr;
}

QMessageBox* ErrorDisplay::MakeBox(const std::string& message)
{
    // No parent: the application owns the box, and it blocks every window of it.
    auto* box = new QMessageBox(QMessageBox::Critical, Title(),
                                QString::fromStdString(DisplayMessage(message)), QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void ErrorDisplay::Show(const std::string& message)
{
    if (OpenBox())
        return;
    gOpenBox = MakeBox(message);
    // show(), not exec(): a nested event loop here would hold up the timer, whose handler
    // Qt does not re-enter while it runs.
    gOpenBox->show();
}

void ErrorDisplay::ShowCurrentError()
{
    Show(ErrorMessage(std::current_exception()));
}

void ErrorDisplay::ShowAndWait(const std::string& message)
{
    QMessageBox* box = MakeBox(message);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->exec();
    delete box;
}
