#include "ui/error_display.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <memory>

#include "platform/app_title.h"
#include "platform/error_message.h"
#include "platform/errors.h"
#include "ui/error_box.h"

namespace {
QPointer<ErrorBox> gOpenBox;
} // namespace

QString ErrorDisplay::Title()
{
    const QStringList arguments = QCoreApplication::arguments();
    const std::string program = arguments.isEmpty() ? std::string() : arguments.first().toStdString();
    return QString::fromStdString(ApplicationTitle(program));
}

ErrorBox* ErrorDisplay::OpenBox()
{
    return gOpenBox && gOpenBox->isVisible() ? gOpenBox.data() : nullptr;
}

ErrorBox* ErrorDisplay::MakeBox(const std::string& message, QWidget* over)
{
    if (!over)
        over = QApplication::activeWindow();
    auto* box = new ErrorBox(Title(), QString::fromStdString(DisplayMessage(message)), over);
    // It blocks every window of the application, as the application's own box would.
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void ErrorDisplay::WriteToStandardError(const std::string& message) noexcept
{
    // Nothing here allocates: this is where a failed allocation ends up. The full stop
    // follows DisplayMessage's rule.
    std::fwrite(message.data(), 1, message.size(), stderr);
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        std::fputc('.', stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool ErrorDisplay::Show(const std::string& message, QWidget* over) noexcept
{
    if (OpenBox())
        return false;
    try {
        ErrorBox* box = MakeBox(message, over);
        box->setAttribute(Qt::WA_DeleteOnClose);
        gOpenBox = box;
        // show(), not exec(): a nested event loop here would hold up the timer, whose
        // handler Qt does not re-enter while it runs.
        box->show();
    } catch (...) {
        WriteToStandardError(message);
    }
    return true;
}

bool ErrorDisplay::ShowCurrentError(QWidget* over) noexcept
{
    return Show(ErrorMessage(std::current_exception()), over);
}

void ErrorDisplay::ShowAndWait(const std::string& message) noexcept
{
    try {
        const std::unique_ptr<ErrorBox> box(MakeBox(message, nullptr));
        box->exec();
    } catch (...) {
        WriteToStandardError(message);
    }
}
