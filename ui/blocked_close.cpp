/*
 * Closes a window on the window manager's request even while a modal box blocks it. The
 * constructor looks up two X atoms and installs a native event filter. While a box is modal, the
 * filter takes close requests for this window and queues a call that closes the boxes, then the
 * window.
 */
#include "ui/blocked_close.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace {

uint32_t Atom(xcb_connection_t* connection, std::string_view name)
{
    // The 1 asks only for an existing atom, so an unknown name gives XCB_ATOM_NONE, as a failed
    // reply does.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const uint32_t atom = reply ? reply->atom : uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Closes the modal boxes, innermost first, then the window.
void CloseBoxesAndWindow(QWidget* window)
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // The second test ends the loop when close() reports success yet the same box stays modal;
        // otherwise it would spin forever.
        if (!modal->close() || QApplication::activeModalWidget() == modal)
            return;   // a box that will not close keeps the window open too
    }
    window->close();
}

} // namespace

BlockedClose::BlockedClose(QWidget* window) : window_(window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    protocols_ = Atom(x11->connection(), "WM_PROTOCOLS");
    deleteWindow_ = Atom(x11->connection(), "WM_DELETE_WINDOW");
    if (protocols_ != XCB_ATOM_NONE && deleteWindow_ != XCB_ATOM_NONE)
        qGuiApp->installNativeEventFilter(this);
}

BlockedClose::~BlockedClose()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool BlockedClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !window_ || !QApplication::activeModalWidget())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client: 161 & 0x7F is 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    // internalWinId() is 0 before a native window exists, where winId() would create one.
    if (request->format != 32 || request->type != protocols_ || request->data.data32[0] != deleteWindow_
        || request->window != window_->internalWinId() || window_->internalWinId() == 0)
        return false;
    // After this event is handled: a box that runs its own event loop (a dialog's exec())
    // ends it on the way.
    QMetaObject::invokeMethod(
        window_.data(), [window = window_] { if (window) CloseBoxesAndWindow(window); }, Qt::QueuedConnection);
    // True keeps the message from Qt's own handling.
    return true;
}
