/*
 * Shares one System V memory segment between this program and the X server, so that pictures are
 * drawn without sending their pixels over the connection. Offered makes the segment and has both
 * sides attach it, or gives null so that the caller can draw another way. For each drawing the
 * caller takes Pixels(), writes, then calls Put(); `reading_` links the two, making the next
 * Pixels() wait for the server.
 */
#include "saver/x_shared_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>

std::unique_ptr<XSharedImage> XSharedImage::Offered(xcb_connection_t* connection, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (extension == nullptr || !extension->present)
        return nullptr;
    // Four bytes a pixel, widened before multiplying so that a large picture does not overflow
    // int.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* const memory = shmat(id, nullptr, 0);
    const uint32_t segment = xcb_generate_id(connection);
    // shmat fails with -1, not null, and then the server is not asked. The check waits for the
    // server's answer, so its attach is settled before the segment is marked for removal.
    xcb_generic_error_t* error =
        memory == reinterpret_cast<void*>(-1)
            ? nullptr
            : xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(id), 1));
    const bool attached = memory != reinterpret_cast<void*>(-1) && error == nullptr;
    std::free(error);
    // Removed at once: the memory goes when the server and this program have let go of it,
    // however the program ends.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        if (memory != reinterpret_cast<void*>(-1))
            shmdt(memory);
        return nullptr;
    }
    return std::unique_ptr<XSharedImage>(new XSharedImage(connection, width, height, segment, memory));
}

XSharedImage::XSharedImage(xcb_connection_t* connection, int width, int height, uint32_t segment, void* memory)
    : connection_(connection), width_(width), height_(height), segment_(segment), memory_(memory)
{
}

// Uses the connection, so it must run before the connection is closed.
XSharedImage::~XSharedImage()
{
    xcb_shm_detach(connection_, segment_);
    xcb_flush(connection_);
    shmdt(memory_);
}

uint32_t* XSharedImage::Pixels()
{
    if (reading_) {
        // The server handles requests in order: once it has answered this, it has read.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        reading_ = false;
    }
    return static_cast<uint32_t*>(memory_);
}

void XSharedImage::Put(uint32_t window, uint32_t gc, uint8_t depth, const PixelBox& box)
{
    // The server needs the full picture size to find the rows, and the box to know which part to
    // draw. This only queues the request: the caller must flush.
    xcb_shm_put_image(connection_, window, gc, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                      static_cast<uint16_t>(box.left), static_cast<uint16_t>(box.top),
                      static_cast<uint16_t>(box.Width()), static_cast<uint16_t>(box.Height()),
                      static_cast<int16_t>(box.left), static_cast<int16_t>(box.top), depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                      0, segment_, 0);
    reading_ = true;
}
