/*
 * Connects to an X display, checks that the window takes plain 32-bit RGB pixels, then draws
 * pictures on it and reports its events. Put and PutPart cut the picture to the window and hand
 * the rest to Draw, which uses shared memory if the server offers it and ordinary requests
 * otherwise. Drawing requests are not checked as they are sent: their errors come back among the
 * events, where Take finds them. Take also keeps `size_` current, and the next drawing is cut to
 * that.
 */
#include "saver/x_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace {

// One reply of XCB, freed with it.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A null reply is fine here: the pointer is then empty, and the caller tests it.
template <class Reply>
ReplyPtr<Reply> Owned(Reply* reply)
{
    return {reply, &std::free};
}

std::string Hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

// The visual with this id, or null.
const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id)
{
    // Visuals are listed under each depth of each screen, hence the three loops. The result points
    // into the connection's setup data and is valid only while the connection is open.
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id)
                    return visuals.data;
            }
        }
    }
    return nullptr;
}

// Whether pixels of this depth travel as 32-bit words, as RGB32 holds them.
bool ThirtyTwoBitsPerPixel(const xcb_setup_t* setup, uint8_t depth)
{
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32;
    }
    return false;
}

constexpr uint8_t kBadWindow = 3;
constexpr uint8_t kBadDrawable = 9;

} // namespace

XWindow::XWindow(const std::string& display, std::optional<uint32_t> window)
{
    const char* const environment = std::getenv("DISPLAY");
    // The name given wins over DISPLAY. It is kept, even if empty, to choose the message when
    // connecting fails.
    const std::string name = !display.empty() ? display : environment != nullptr ? environment : "";
    int screenNumber = 0;
    // Also gives the screen the name asks for: ":0.1" sets screenNumber to 1.
    connection_ = xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber);
    // xcb_connect does not return null on failure; it returns a connection in error, which must
    // still be disconnected.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        // Said as the window says it, each ending in a full stop of its own.
        Check(!name.empty(), "there is no display (DISPLAY is not set).");
        // Reached only when there was a name, and it throws without condition, so nothing below
        // runs without a connection.
        Check(false, "the X display '" + name + "' cannot be reached.");
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    if (window) {
        window_ = *window;
    } else {
        // The iterator can only step forward, so the screen is reached by counting; running out of
        // screens is caught below.
        auto screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        Check(screens.rem > 0, "the display has no screen " + std::to_string(screenNumber));
        window_ = screens.data->root;
    }
    const bool root = !window;

    xcb_generic_error_t* error = nullptr;
    const auto attributes =
        Owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), &error));
    std::free(error);
    Check(attributes != nullptr, "there is no window " + Hex(window_));
    const auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    Check(geometry != nullptr, "there is no window " + Hex(window_));
    depth_ = geometry->depth;
    size_ = QSize(geometry->width, geometry->height);

    const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual);
    // These masks and this size match the picture's own pixels, so drawing can copy them without
    // converting colours. At most their bytes are swapped.
    Check(visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000
              && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF && (depth_ == 24 || depth_ == 32)
              && ThirtyTwoBitsPerPixel(setup, depth_),
          "window " + Hex(window_) + " is not a 24-bit true-colour window");
    // A big-endian server needs 0x00112233 sent as 0x33221100 from a little-endian machine.
    swapBytes_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // XCB counts the length in units of four bytes: 65535 units are 262140 bytes. Widened first,
    // as the product may pass 32 bits.
    maxRequestBytes_ = uint64_t{xcb_get_maximum_request_length(connection_)} * 4;

    // Its size and its end, and what needs drawing again; the events of this client alone.
    const uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, events);
    gc_ = xcb_generate_id(connection_);
    // Pixel 0, black in a true-colour window, fills what no picture covers.
    const uint32_t black[] = {0};
    xcb_create_gc(connection_, gc_, window_, XCB_GC_FOREGROUND, black);
    if (!root) {
        // No cursor over the dance. The root's cursor is the desktop's, and stays.
        const xcb_pixmap_t empty = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, 1, empty, window_, 1, 1);
        const xcb_cursor_t blank = xcb_generate_id(connection_);
        xcb_create_cursor(connection_, blank, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
        const uint32_t cursor[] = {blank};
        xcb_change_window_attributes(connection_, window_, XCB_CW_CURSOR, cursor);
        // The server keeps the cursor for as long as the window uses it, so both ids can be given
        // up at once.
        xcb_free_cursor(connection_, blank);
        xcb_free_pixmap(connection_, empty);
    }
    xcb_flush(connection_);
}

XWindow::~XWindow()
{
    std::free(queued_);
    // Detaching the shared memory is a request on the connection, so it must go before the
    // disconnect. Left to the member's own destructor, it would come after.
    shared_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

void XWindow::Check(bool ok, const std::string& what) const
{
    if (!ok)
        throw AppError("cannot draw the screensaver: " + what);
}

int XWindow::Descriptor() const
{
    return xcb_get_file_descriptor(connection_);
}

XWindow::Events XWindow::Take()
{
    Events events;
    // The event HasQueued() set aside is older than those XCB still holds, so it goes first; the
    // exchange clears `queued_` so that it is freed only once.
    while (xcb_generic_event_t* event = queued_ != nullptr ? static_cast<xcb_generic_event_t*>(std::exchange(queued_, nullptr))
                                                                       : xcb_poll_for_event(connection_)) {
        // Frees the event on every way out, the throw below included.
        const auto owned = Owned(event);
        // The top bit only marks an event that another client sent, so it is masked off before
        // comparing.
        switch (event->response_type & 0x7F) {
        case 0: {
            // An error of a request of ours: the window gone before its DestroyNotify came.
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
            if (error->error_code == kBadWindow || error->error_code == kBadDrawable)
                events.gone = true;
            else
                throw AppError("cannot draw the screensaver: X error " + std::to_string(error->error_code));
            break;
        }
        case XCB_DESTROY_NOTIFY:
            events.gone = events.gone || reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // This event also comes when the window merely moves, so only a different size counts.
            // Several resizes in one call leave the last size and a single `resized`.
            const QSize size(configure->width, configure->height);
            if (configure->window == window_ && size != size_) {
                size_ = size;
                events.resized = true;
            }
            break;
        }
        case XCB_EXPOSE:
            // The exposed area is not passed on: the caller is expected to draw the whole picture
            // again.
            events.exposed = true;
            break;
        default:
            break;
        }
    }
    // A lost connection yields no more events, which ends the loop above just as an empty queue
    // does; only this test tells them apart.
    if (xcb_connection_has_error(connection_))
        events.gone = true;
    return events;
}

bool XWindow::HasQueued()
{
    // Looks only at what XCB has already read, without touching the socket. Waiting for a reply,
    // as XSharedImage::Pixels() does, can bring events in with it, and a poll on the descriptor
    // would then sleep although they are there. An event found earlier is kept, not replaced.
    if (queued_ == nullptr)
        queued_ = xcb_poll_for_queued_event(connection_);
    return queued_ != nullptr;
}

void XWindow::Put(const PixelPicture& picture)
{
    const int width = std::min(picture.width, size_.width());
    const int height = std::min(picture.height, size_.height());
    // What the picture leaves of the window, black: all of it for a picture not painted.
    std::vector<xcb_rectangle_t> beyond;
    // For a 790 x 590 picture on an 800 x 600 window this strip is 10 wide and 600 high, and the
    // one below it 790 wide and 10 high, so they do not overlap. A picture of no width makes this
    // strip the whole window, and the second is left out.
    if (width < size_.width())
        beyond.push_back({static_cast<int16_t>(width), 0, static_cast<uint16_t>(size_.width() - width),
                          static_cast<uint16_t>(size_.height())});
    if (width > 0 && height < size_.height())
        beyond.push_back({0, static_cast<int16_t>(height), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(size_.height() - height)});
    if (!beyond.empty())
        xcb_poly_fill_rectangle(connection_, window_, gc_, static_cast<uint32_t>(beyond.size()), beyond.data());
    if (width > 0 && height > 0)
        Draw(picture, {0, 0, width, height});
    xcb_flush(connection_);
}

void XWindow::PutPart(const PixelPicture& picture, const PixelBox& box)
{
    // Right and bottom lie just outside the box. The box is cut to both sizes, as the window may
    // now be smaller or larger than the picture.
    const PixelBox onWindow{std::max(box.left, 0), std::max(box.top, 0),
                            std::min({box.right, picture.width, size_.width()}),
                            std::min({box.bottom, picture.height, size_.height()})};
    if (onWindow.Empty())
        return;
    Draw(picture, onWindow);
    xcb_flush(connection_);
}

// The box must not be empty and must lie within the picture: DrawByRequests divides by its width,
// and both ways read the pixels unchecked.
void XWindow::Draw(const PixelPicture& picture, const PixelBox& box)
{
    // The shared memory has the picture's exact size, so that one offset serves both. After a
    // change of size the old memory is let go before new is asked for.
    if (!shared_ || shared_->Width() != picture.width || shared_->Height() != picture.height) {
        shared_.reset();
        shared_ = XSharedImage::Offered(connection_, picture.width, picture.height);
    }
    if (shared_)
        DrawShared(picture, box);
    else
        DrawByRequests(picture, box);
}

void XWindow::DrawShared(const PixelPicture& picture, const PixelBox& box)
{
    // May wait for the server to finish reading the last picture; writing earlier could change
    // what it is still drawing.
    uint32_t* const pixels = shared_->Pixels();
    for (int y = box.top; y < box.bottom; ++y) {
        // For a picture 100 wide, row 2 from column 5 starts at pixel 205, here and in the shared
        // memory.
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * picture.width + box.left;
        const uint32_t* from = picture.pixels.data() + at;
        uint32_t* to = pixels + at;
        if (swapBytes_)
            std::transform(from, from + box.Width(), to, [](uint32_t p) { return __builtin_bswap32(p); });
        else
            std::copy_n(from, box.Width(), to);
    }
    shared_->Put(window_, gc_, depth_, box);
}

void XWindow::DrawByRequests(const PixelPicture& picture, const PixelBox& box)
{
    const int width = box.Width();
    // With 262140 bytes to a request and a box 800 wide, a row is 3200 bytes and 81 rows fit, so
    // 600 rows take eight requests, the last with 33.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    // As many rows to a request as the server takes, less the request's own header.
    const int rowsPerRequest = static_cast<int>(std::clamp<uint64_t>((maxRequestBytes_ - 64) / rowBytes, 1, 32767));
    // Rows go as they lie in the picture when they can: its pixels are the server's.
    const bool asTheyLie = !swapBytes_ && picture.width == width;
    // Holds one request's rows when they must be packed or swapped. The server expects rows
    // without gaps, but those of a narrower box lie a full picture width apart.
    std::vector<uint32_t> band;
    for (int top = box.top; top < box.bottom; top += rowsPerRequest) {
        // The last band takes only what is left, so no row below the box is read.
        const int rows = std::min(rowsPerRequest, box.bottom - top);
        const uint32_t* first = picture.pixels.data() + static_cast<std::ptrdiff_t>(top) * picture.width + box.left;
        const uint32_t* data = first;
        if (!asTheyLie) {
            band.resize(static_cast<std::size_t>(width) * rows);
            for (int y = 0; y < rows; ++y) {
                const uint32_t* line = first + static_cast<std::ptrdiff_t>(y) * picture.width;
                uint32_t* out = band.data() + static_cast<std::ptrdiff_t>(y) * width;
                for (int x = 0; x < width; ++x)
                    out[x] = swapBytes_ ? __builtin_bswap32(line[x]) : line[x];
            }
            data = band.data();
        }
        // XCB has copied or sent the pixels by the time this returns, so `band` can be filled
        // again for the next rows.
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(box.left), static_cast<int16_t>(top), 0,
                      depth_, static_cast<uint32_t>(rowBytes * rows), reinterpret_cast<const uint8_t*>(data));
    }
}
