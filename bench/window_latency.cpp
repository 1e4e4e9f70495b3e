// How long a real X window takes to answer: runs a command (a click through xdotool, a
// close through wmctrl) and waits, polling the X server every half millisecond, until a
// pixel of the window changes or the window is no longer shown. Prints the seconds from
// just before the command to that moment, the command's own time included.
//
//   wd_window_latency pixel WINDOW X Y COMMAND   a pixel of WINDOW (window coordinates)
//   wd_window_latency gone WINDOW COMMAND        WINDOW unmapped or destroyed
//
// Exits 1 after 60 s without an answer, 2 on a usage or X error.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

std::optional<uint32_t> Pixel(xcb_connection_t* x, xcb_window_t window, int16_t left, int16_t top)
{
    const std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, left, top, 1, 1, ~0u), nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) < 4)
        return std::nullopt;
    uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply.get()), sizeof pixel);
    return pixel;
}

bool Shown(xcb_connection_t* x, xcb_window_t window)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> reply(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Runs the command, then asks `answered` until it holds or a minute has passed.
template <typename Answered>
int Measure(const char* command, Answered answered)
{
    const Clock::time_point start = Clock::now();
    if (std::system(command) != 0) {
        std::fprintf(stderr, "wd_window_latency: the command failed: %s\n", command);
        return 2;
    }
    while (!answered()) {
        if (Clock::now() - start > std::chrono::seconds(60)) {
            std::puts("no answer within 60 s");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("%.3f\n", std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool pixel = argc == 6 && std::strcmp(argv[1], "pixel") == 0;
    const bool gone = argc == 4 && std::strcmp(argv[1], "gone") == 0;
    if (!pixel && !gone) {
        std::fputs("usage: wd_window_latency pixel WINDOW X Y COMMAND | gone WINDOW COMMAND\n", stderr);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fputs("wd_window_latency: cannot reach the X display\n", stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    int status = 2;
    if (gone) {
        status = Measure(argv[3], [&] { return !Shown(x, window); });
    } else {
        const auto left = static_cast<int16_t>(std::atoi(argv[3]));
        const auto top = static_cast<int16_t>(std::atoi(argv[4]));
        const std::optional<uint32_t> before = Pixel(x, window, left, top);
        if (before)
            status = Measure(argv[5], [&] { return Pixel(x, window, left, top) != before; });
        else
            std::fputs("wd_window_latency: cannot read the window's pixel\n", stderr);
    }
    xcb_disconnect(x);
    return status;
}
