#pragma once
// The X window the screensaver draws in, through XCB: found by its id (or the screen's root
// window), watched for its size, its exposure and its end, and given pictures, whole or the part a paint changed. No
// other client's window is changed, but for the blank cursor over a window of its own
// (not the root's). Pictures go through memory shared with the server where it offers it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QSize>

#include "picture/pixel_box.h"
#include "picture/pixel_surface.h"
#include "saver/x_shared_image.h"

struct xcb_connection_t;

class XWindow {
public:
    // Connects to the display (empty: $DISPLAY's) and takes the window, or the screen's
    // root window when none is named. Raises AppError saying why when it cannot.
    XWindow(const std::string& display, std::optional<uint32_t> window);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    QSize Size() const { return size_; }
    // The connection's file descriptor, readable when the server has sent something.
    int Descriptor() const;

    // What happened since the last call, every event read that is waiting.
    struct Events {
        bool gone = false;       // destroyed, or the connection lost
        bool exposed = false;    // parts need drawing again
        bool resized = false;    // Size() changed
    };
    Events Take();

    // Whether events wait already read from the connection, which its descriptor no longer
    // tells of: Take() them before waiting on it.
    bool HasQueued();

    // Draws the picture at the window's top left corner, the rest of the window black, and
    // sends it.
    void Put(const PixelPicture& picture);
    // Draws only `box` of the picture, where it lies (what a paint changed), and sends it.
    void PutPart(const PixelPicture& picture, const PixelBox& box);

private:
    void Check(bool ok, const std::string& what) const;
    // Draws `box` of the picture, which lies on the window: through memory shared with the
    // server where it offers that, otherwise as requests that carry the pixels.
    void Draw(const PixelPicture& picture, const PixelBox& box);
    void DrawShared(const PixelPicture& picture, const PixelBox& box);
    void DrawByRequests(const PixelPicture& picture, const PixelBox& box);

    xcb_connection_t* connection_ = nullptr;
    uint32_t window_ = 0;
    uint32_t gc_ = 0;
    uint8_t depth_ = 0;
    bool swapBytes_ = false;    // the server's pixels are big-endian
    uint64_t maxRequestBytes_ = 0;
    QSize size_;
    void* queued_ = nullptr;   // an event HasQueued() read, not yet taken (XCB's, malloc'd)
    std::unique_ptr<XSharedImage> shared_;    // of the last picture's size, where offered
};
