#pragma once
// Closing a window through the window manager (its close button, `wmctrl -c`) while a
// modal box, such as an error box, blocks it. Qt drops a close request for a window that
// a modal one blocks, so the request would be ignored; on X it is caught here instead and
// closes the open boxes, then the window. Elsewhere this does nothing.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class BlockedClose : public QAbstractNativeEventFilter {
public:
    // Watches the close requests of `window` for as long as this lives.
    explicit BlockedClose(QWidget* window);
    ~BlockedClose() override;
    BlockedClose(const BlockedClose&) = delete;
    BlockedClose& operator=(const BlockedClose&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    // The X atoms of a close request: a WM_PROTOCOLS message naming WM_DELETE_WINDOW.
    uint32_t protocols_ = 0;
    uint32_t deleteWindow_ = 0;
};
