#pragma once
// A picture's worth of memory shared with the X server (MIT-SHM), where the server offers
// it: the pixels are copied there and the server reads them itself, so putting a part of
// the picture costs the server no request of its size to read and copy.

#include <cstdint>
#include <memory>

#include "picture/pixel_box.h"

struct xcb_connection_t;

class XSharedImage {
public:
    // Memory for `width` x `height` pixels shared with the server; null where the server
    // has no MIT-SHM or cannot reach the memory (another machine's, say).
    static std::unique_ptr<XSharedImage> Offered(xcb_connection_t* connection, int width, int height);
    ~XSharedImage();
    XSharedImage(const XSharedImage&) = delete;
    XSharedImage& operator=(const XSharedImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixels, row by row without gaps; writable only once the server has read what the
    // last Put() showed, which this waits for.
    uint32_t* Pixels();
    // Has the server draw `box` of the pixels at the same place of `window`.
    void Put(uint32_t window, uint32_t gc, uint8_t depth, const PixelBox& box);

private:
    XSharedImage(xcb_connection_t* connection, int width, int height, uint32_t segment, void* memory);

    xcb_connection_t* connection_;
    int width_;
    int height_;
    uint32_t segment_;
    void* memory_;
    bool reading_ = false;   // a Put() the server may not have read yet
};
