#include "ui/display_probe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The platforms Qt tries, in its order: the -platform option, else QT_QPA_PLATFORM, else
// Wayland in a Wayland session, then X where DISPLAY is set, then this build's default, X.
// Each may carry options after a colon; the list is separated by semicolons.
std::vector<std::string> Candidates(const std::string& platform)
{
    std::string list = !platform.empty() ? platform : Environment("QT_QPA_PLATFORM");
    if (list.empty()) {
        if (!Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland")
            list = "wayland;";
        list += "xcb";
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string_view entry = std::string_view(list).substr(start, end - start);
        names.emplace_back(entry.substr(0, entry.find(':')));
        start = end + 1;
    }
    return names;
}

// Why the X display cannot be reached, or nothing when it can.
std::optional<std::string> WhyNoXDisplay(const std::string& display)
{
    const std::string name = !display.empty() ? display : Environment("DISPLAY");
    if (name.empty())
        return "there is no display (DISPLAY is not set)";
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached)
        return std::nullopt;
    return "the X display '" + name + "' cannot be reached";
}

} // namespace

std::optional<std::string> DisplayProbe::WhyNoWindow(const std::string& platform, const std::string& display)
{
    std::optional<std::string> why;
    for (const std::string& candidate : Candidates(platform)) {
        if (candidate != "xcb")
            return std::nullopt;
        why = WhyNoXDisplay(display);
        if (!why)
            return std::nullopt;
    }
    return why;
}
