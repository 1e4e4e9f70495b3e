#pragma once
// The screensaver's part of the program's command line: --root, --window-id ID (decimal
// or 0x hex) and the dance's options, read as the renderer reads them
// (simulation/dance_option_table.h: --worms, --pixel-size, --length, --last-val, --fade,
// --interval, --white, --boundaries, --circular, --wormhate, --seed N|random). The
// screensaver runs for --root or --window-id, or, when neither is given, for a window
// named in XSCREENSAVER_WINDOW, as xscreensaver starts its hacks.

#include <optional>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include "saver/saver_settings.h"
#include "simulation/dance_option_table.h"

class SaverOptions {
public:
    SaverOptions();
    void AddTo(QCommandLineParser& parser) const;

    // After the parser has parsed: whether the screensaver is asked for, by an option or by
    // `saverWindow` (XSCREENSAVER_WINDOW's value, or null when unset).
    bool Wanted(const QCommandLineParser& parser, const char* saverWindow) const;
    // Whether any of the dance's options is given (they mean nothing to the window).
    QString DanceOptionGiven(const QCommandLineParser& parser) const;
    // The settings, or the problem with them in `problem`.
    std::optional<SaverSettings> Read(const QCommandLineParser& parser, const char* saverWindow,
                                      QString& problem) const;

    // A window id as X tools write it: decimal, or hexadecimal after 0x; 0 is no window.
    static std::optional<uint32_t> ReadWindowId(const QString& text);

private:
    QCommandLineOption root_;
    QCommandLineOption windowId_;
    std::vector<QCommandLineOption> dance_;   // kDanceOptionTable's, in its order
};
