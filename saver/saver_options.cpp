/*
 * Builds the screensaver's command-line options and turns a parsed command line, together with the
 * value of XSCREENSAVER_WINDOW, into a SaverSettings or a message saying what is wrong with it.
 * The constructor makes the option objects, and AddTo has to hand them to the parser before it
 * parses, because the later methods look their answers up in that parser by the same objects. The
 * window id and the seed are checked here by two static readers, while the dance's fields go on as
 * typed text. Nothing is stored between calls but the options themselves.
 */
#include "saver/saver_options.h"

#include <random>

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// The default text is given to the option itself, so parser.value() returns it when the option is
// absent while isSet() stays false. Read therefore needs no fallback of its own, and
// DanceOptionGiven does not mistake a default for a choice.
QCommandLineOption FieldOption(const char* name, const char* field, const char* defaultText)
{
    return {QString::fromLatin1(name),
            QStringLiteral("The screensaver's %1 field (default \"%2\").")
                .arg(QString::fromLatin1(field), QString::fromLatin1(defaultText)),
            QStringLiteral("TEXT"), QString::fromLatin1(defaultText)};
}

// Without a value name the option is a bare flag: its presence ticks the box, and Read asks
// isSet() rather than value().
QCommandLineOption BoxOption(const char* name, const char* box)
{
    return {QString::fromLatin1(name),
            QStringLiteral("The screensaver's %1 check box.").arg(QString::fromLatin1(box))};
}

} // namespace

SaverOptions::SaverOptions()
    : root_(QStringLiteral("root"),
            QStringLiteral("Run as a screensaver on the root window (the one XSCREENSAVER_WINDOW "
                           "names, if set).")),
      windowId_(QStringLiteral("window-id"),
                QStringLiteral("Run as a screensaver in the X window ID (decimal, or hexadecimal after 0x)."),
                QStringLiteral("ID")),
      worms_(FieldOption("worms", "N worms", kDefaults.nWorms)),
      pixelSize_(FieldOption("pixel-size", "Pixel size", kDefaults.side)),
      length_(FieldOption("length", "Length", kDefaults.maxLength)),
      lastVal_(FieldOption("last-val", "* lastVal", kDefaults.rcRange)),
      fade_(FieldOption("fade", "Fade factor", kDefaults.fadeFactor)),
      interval_(FieldOption("interval", "Interval", kDefaults.interval)),
      white_(BoxOption("white", "White")),
      boundaries_(BoxOption("boundaries", "Boundaries")),
      circular_(BoxOption("circular", "Circular")),
      wormhate_(BoxOption("wormhate", "Wormhate")),
      seed_(QStringLiteral("seed"),
            QStringLiteral("The screensaver's seed: N, or a random one (default: the program's own, the "
                           "same dance every time)."),
            QStringLiteral("N|random"))
{
}

// The parser keeps copies; the members remain the keys by which isSet() and value() find the
// results.
void SaverOptions::AddTo(QCommandLineParser& parser) const
{
    for (const QCommandLineOption* o : {&root_, &windowId_, &worms_, &pixelSize_, &length_, &lastVal_, &fade_,
                                        &interval_, &white_, &boundaries_, &circular_, &wormhate_, &seed_})
        parser.addOption(*o);
}

// A variable that is set but empty still counts as asking; Read then refuses it as naming no
// window.
bool SaverOptions::Wanted(const QCommandLineParser& parser, const char* saverWindow) const
{
    return parser.isSet(root_) || parser.isSet(windowId_) || saverWindow != nullptr;
}

// Gives the name without dashes, or an empty string when none is given. The order is this list's,
// not the command line's: "--seed 5 --worms 3" gives "worms".
QString SaverOptions::DanceOptionGiven(const QCommandLineParser& parser) const
{
    for (const QCommandLineOption* o : {&worms_, &pixelSize_, &length_, &lastVal_, &fade_, &interval_, &white_,
                                        &boundaries_, &circular_, &wormhate_, &seed_}) {
        if (parser.isSet(*o))
            return o->names().first();
    }
    return {};
}

std::optional<uint32_t> SaverOptions::ReadWindowId(const QString& text)
{
    const bool hex = text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"));
    // "0x1a" leaves "1a", read in base 16 as 26. Ten characters are enough for the largest 32-bit
    // number in decimal, 4294967295.
    const QString digits = hex ? text.mid(2) : text;
    // Digits alone: no sign, no blanks, which toUInt would let through.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    for (const QChar ch : digits) {
        if (!(hex ? ch.isDigit() || QStringLiteral("abcdefABCDEF").contains(ch) : ch.isDigit()))
            return std::nullopt;
    }
    bool ok = false;
    // The length test lets 4294967296 through, and toUInt refuses it by clearing ok. The base is
    // passed outright, so a leading zero does not mean octal: "010" is ten.
    const uint id = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok || id == 0)
        return std::nullopt;
    return id;
}

std::optional<uint32_t> SaverOptions::ReadSeed(const QString& text)
{
    if (text == QLatin1String("random"))
        return std::random_device()();
    // Unlike a window id, a seed of 0 is accepted. The length counts leading zeros too, so eleven
    // characters are refused whatever their value.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const QChar ch : text) {
        if (!ch.isDigit())
            return std::nullopt;
    }
    bool ok = false;
    const uint seed = text.toUInt(&ok, 10);
    return ok ? std::optional<uint32_t>(seed) : std::nullopt;
}

// Stops at the first problem, the window's before the seed's, and writes `problem` only then. The
// display is not set here and stays empty.
std::optional<SaverSettings> SaverOptions::Read(const QCommandLineParser& parser, const char* saverWindow,
                                                QString& problem) const
{
    SaverSettings settings;
    // --window-id wins over the variable, which is then not even read, and a bad id is an error
    // rather than a reason to fall back. With neither, window stays empty, which means the
    // screen's root window.
    if (parser.isSet(windowId_)) {
        settings.window = ReadWindowId(parser.value(windowId_));
        if (!settings.window) {
            problem = QStringLiteral("--window-id takes an X window's id (decimal, or hexadecimal after 0x), not '%1'.")
                          .arg(parser.value(windowId_));
            return std::nullopt;
        }
    } else if (saverWindow != nullptr) {
        // --root draws on the virtual root, as every hack does: xscreensaver's own window.
        settings.window = ReadWindowId(QString::fromLocal8Bit(saverWindow));
        if (!settings.window) {
            problem = QStringLiteral("XSCREENSAVER_WINDOW names no X window: '%1'.").arg(QString::fromLocal8Bit(saverWindow));
            return std::nullopt;
        }
    }
    if (parser.isSet(seed_)) {
        settings.seed = ReadSeed(parser.value(seed_));
        if (!settings.seed) {
            problem = QStringLiteral("--seed takes a whole number from 0 to 4294967295 or 'random', not '%1'.")
                          .arg(parser.value(seed_));
            return std::nullopt;
        }
    }
    // From here on nothing can fail: the texts are copied as typed, or as their defaults, without
    // a check that they are numbers.
    settings.fields.nWorms = Text(parser.value(worms_));
    settings.fields.side = Text(parser.value(pixelSize_));
    settings.fields.maxLength = Text(parser.value(length_));
    settings.fields.rcRange = Text(parser.value(lastVal_));
    settings.options.fadeFactor = Text(parser.value(fade_));
    settings.interval = Text(parser.value(interval_));
    settings.options.white = parser.isSet(white_);
    settings.options.boundaries = parser.isSet(boundaries_);
    settings.options.circular = parser.isSet(circular_);
    settings.options.wormhate = parser.isSet(wormhate_);
    return settings;
}
