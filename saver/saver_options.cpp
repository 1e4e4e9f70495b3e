/*
 * Turns the command line into SaverSettings. The constructor makes one Qt option for each row of
 * kDanceOptionTable, AddTo registers them with the caller's parser, and once that parser has
 * parsed, Wanted tells whether to run and Read collects the settings. Read pairs option k with
 * table row k by index alone, so the two must keep the same order and length. A bad value ends
 * Read with no settings and a message for the user.
 */
#include "saver/saver_options.h"

namespace {

std::string Text(const QString& s) { return s.toStdString(); }

// The dance's option, with the screensaver's line of the help.
QCommandLineOption DanceOption(const DanceOptionSpec& row)
{
    const QString name = QString::fromLatin1(row.name);
    const QString control = QString::fromLatin1(row.control);
    switch (row.kind) {
    case DanceOptionKind::Field:
        // Qt hands out the default through value() but leaves isSet() false, so Read still passes
        // over a field that was not typed.
        return {name,
                QStringLiteral("The screensaver's %1 field (default \"%2\").")
                    .arg(control, QString::fromLatin1(row.defaultText)),
                QString::fromLatin1(row.valueName), QString::fromLatin1(row.defaultText)};
    case DanceOptionKind::CheckBox:
        // With no value name, Qt takes this as a plain flag and expects nothing after it.
        return {name, QStringLiteral("The screensaver's %1 check box.").arg(control)};
    case DanceOptionKind::Seed:
        break;
    }
    return {name,
            QStringLiteral("The screensaver's seed: N, or a random one (default: the program's own, the same dance "
                           "every time)."),
            QString::fromLatin1(row.valueName)};
}

} // namespace

SaverOptions::SaverOptions()
    : root_(QStringLiteral("root"),
            QStringLiteral("Run as a screensaver on the root window (the one XSCREENSAVER_WINDOW "
                           "names, if set).")),
      windowId_(QStringLiteral("window-id"),
                QStringLiteral("Run as a screensaver in the X window ID (decimal, or hexadecimal after 0x)."),
                QStringLiteral("ID"))
{
    for (const DanceOptionSpec& row : kDanceOptionTable)
        dance_.push_back(DanceOption(row));
}

// Must come before the parser parses, or these options are unknown to it.
void SaverOptions::AddTo(QCommandLineParser& parser) const
{
    parser.addOption(root_);
    parser.addOption(windowId_);
    for (const QCommandLineOption& o : dance_)
        parser.addOption(o);
}

bool SaverOptions::Wanted(const QCommandLineParser& parser, const char* saverWindow) const
{
    // A variable that is set but empty counts as asking too; Read then refuses it, as it names no
    // window.
    return parser.isSet(root_) || parser.isSet(windowId_) || saverWindow != nullptr;
}

QString SaverOptions::DanceOptionGiven(const QCommandLineParser& parser) const
{
    // Goes by the table's order, not the order typed, and gives the name without its dashes; an
    // empty string means none was given.
    for (const QCommandLineOption& o : dance_) {
        if (parser.isSet(o))
            return o.names().first();
    }
    return {};
}

std::optional<uint32_t> SaverOptions::ReadWindowId(const QString& text)
{
    // For "0x1A" the digits are "1A", read in base 16 as 26; a bare "0x" leaves no digits and is
    // refused.
    const bool hex = text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"));
    const QString digits = hex ? text.mid(2) : text;
    // Digits alone: no sign, no blanks, which toUInt would let through.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    for (const QChar ch : digits) {
        if (!(hex ? ch.isDigit() || QStringLiteral("abcdefABCDEF").contains(ch) : ch.isDigit()))
            return std::nullopt;
    }
    bool ok = false;
    // Ten digits can still be too large: "4294967296" passes the checks above, but does not fit 32
    // bits and clears `ok`.
    const uint id = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok || id == 0)
        return std::nullopt;
    return id;
}

std::optional<SaverSettings> SaverOptions::Read(const QCommandLineParser& parser, const char* saverWindow,
                                                QString& problem) const
{
    SaverSettings settings;
    // --window-id wins over the variable. With neither, `window` stays empty, which stands for the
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
    DanceChoice dance;
    for (std::size_t k = 0; k < kDanceOptionTable.size(); ++k) {
        if (!parser.isSet(dance_[k]))
            continue;
        // A check box has no value: given, it is on.
        const bool box = kDanceOptionTable[k].kind == DanceOptionKind::CheckBox;
        const std::string value = box ? std::string() : Text(parser.value(dance_[k]));
        // An empty answer means the value was taken into `dance`; the first one refused ends the
        // reading.
        if (const std::string wrong = ReadDanceOption(kDanceOptionTable[k], value, dance); !wrong.empty()) {
            problem = QString::fromStdString(wrong);
            return std::nullopt;
        }
    }
    settings.fields = dance.fields;
    settings.options = dance.options;
    settings.interval = dance.interval;
    settings.seed = dance.seed;
    return settings;
}
