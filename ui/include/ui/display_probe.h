#pragma once
// Whether the window can open at all, asked before the application object exists. Qt ends
// the process with abort() when no platform plugin starts, having printed its own lines;
// the usual cause, an X display that is not set or cannot be reached, is found here first
// and told in one line instead.

#include <optional>
#include <string>

class DisplayProbe {
public:
    // Why no window can open, or nothing when one may. `platform` and `display` are the
    // values of Qt's -platform and -display options (empty when not given); without
    // -platform the platform is QT_QPA_PLATFORM's, or the one Qt picks from the
    // environment. Only X displays are tried; for any other platform Qt itself judges.
    static std::optional<std::string> WhyNoWindow(const std::string& platform, const std::string& display);
};
