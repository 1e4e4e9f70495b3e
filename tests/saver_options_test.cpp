// The screensaver's command line: when it is asked for, which window it draws in (its
// own option, XSCREENSAVER_WINDOW, the root), window ids as written, and the dance's
// options (their reader's own cases are dance_option_table_test.cpp's).

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>

#include "saver/saver_options.h"

namespace {

// Outcome of one command line. `settings` is empty when the reader refuses the arguments, and
// `problem` then holds the message.
struct Parsed {
    bool wanted = false;
    std::optional<SaverSettings> settings;
    QString problem;
};

// `saverWindow` stands in for the environment's value, with nullptr for a variable that is not
// set, so a case does not depend on the environment the tests run in.
Parsed Parse(const QStringList& arguments, const char* saverWindow)
{
    QCommandLineParser parser;
    const SaverOptions options;
    // The options must be added before the parse; the parser fails on options it has not been told
    // of.
    options.AddTo(parser);
    // QCommandLineParser takes the first argument as the program's name, hence the "wormdance" in
    // front. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(parser.parse(QStringList{"wormdance"} + arguments)) << parser.errorText().toStdString();
    Parsed parsed;
    parsed.wanted = options.Wanted(parser, saverWindow);
    parsed.settings = options.Read(parser, saverWindow, parsed.problem);
    return parsed;
}

} // namespace

// The limits are those of 32 bits: 4294967295 and 0xffffffff are read, one more is refused in
// either notation. Zero is refused too, and hexadecimal needs its prefix: "0x1f" is 31, but "1f"
// gives nothing.
TEST(SaverOptions, WindowIdsAsXToolsWriteThem)
{
    const struct {
        const char* text;
        std::optional<uint32_t> id;
    } cases[] = {
        {"123", 123u}, {"0x1f", 31u}, {"0X1F", 31u}, {"4294967295", 4294967295u}, {"0xffffffff", 4294967295u},
        {"0", std::nullopt}, {"0x0", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt},
        {"-5", std::nullopt}, {"+5", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt},
        {"4294967296", std::nullopt}, {"0x100000000", std::nullopt}, {"12z", std::nullopt}, {"1f", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaverOptions::ReadWindowId(QString::fromLatin1(c.text)), c.id) << "'" << c.text << "'";
}

TEST(SaverOptions, TheWindowItDrawsIn)
{
    const struct {
        QStringList arguments;
        const char* saverWindow;
        bool wanted;
        std::optional<uint32_t> window;   // none: the root
    } cases[] = {
        {{}, nullptr, false, std::nullopt},
        {{"--root"}, nullptr, true, std::nullopt},
        // --root is the virtual root, as for every hack: xscreensaver's own window.
        {{"--root"}, "0x20", true, 0x20u},
        {{}, "0x20", true, 0x20u},
        {{}, "32", true, 32u},
        {{"--window-id", "7"}, nullptr, true, 7u},
        {{"--window-id", "0x7"}, "0x20", true, 7u},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.arguments, c.saverWindow);
        // A null `saverWindow` is replaced by "none", since appending a null char pointer to a
        // std::string is undefined.
        const std::string shown = c.arguments.join(' ').toStdString() + " with " + (c.saverWindow ? c.saverWindow : "none");
        EXPECT_EQ(parsed.wanted, c.wanted) << shown;
        // Holds for the first case too: with no arguments and no window the saver is not wanted,
        // yet its settings can still be read. The ASSERT also guards the dereference below.
        ASSERT_TRUE(parsed.settings) << shown << ": " << parsed.problem.toStdString();
        EXPECT_EQ(parsed.settings->window, c.window) << shown;
    }
}

// A bad value is refused, not passed over for the next source: "abc" fails although 0x20 is at
// hand, and "window" fails although --root is given.
TEST(SaverOptions, UnusableWindowsAndSeedsAreRefused)
{
    const struct {
        QStringList arguments;
        const char* saverWindow;
        const char* problem;
    } cases[] = {
        {{"--window-id", "0"}, nullptr, "--window-id takes"},
        {{"--window-id", "abc"}, "0x20", "--window-id takes"},
        {{"--root"}, "window", "XSCREENSAVER_WINDOW names no X window: 'window'."},
        {{"--root", "--seed", "-3"}, nullptr, "--seed takes"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.arguments, c.saverWindow);
        EXPECT_FALSE(parsed.settings) << c.problem;
        // Only the start is compared, so a case can leave out the rest of the message.
        EXPECT_TRUE(parsed.problem.startsWith(QString::fromUtf8(c.problem))) << parsed.problem.toStdString();
    }
}

// The dance's fields stay text as typed, so "$10" arrives unchanged; the seed arrives as a number.
TEST(SaverOptions, TheDanceAsTheRendererTakesIt)
{
    const Parsed defaults = Parse({"--root"}, nullptr);
    ASSERT_TRUE(defaults.settings);
    EXPECT_EQ(defaults.settings->fields.nWorms, "1");
    EXPECT_EQ(defaults.settings->fields.side, "5");
    EXPECT_EQ(defaults.settings->interval, "50");
    EXPECT_EQ(defaults.settings->options.fadeFactor, "1.5");
    EXPECT_FALSE(defaults.settings->seed);

    const Parsed given = Parse({"--root", "--worms", "$10", "--pixel-size", "2", "--length", "7", "--last-val", "0.9",
                                "--fade", "2", "--interval", "20", "--white", "--circular", "--seed", "42"},
                               nullptr);
    ASSERT_TRUE(given.settings);
    const SaverSettings& s = *given.settings;
    EXPECT_EQ(s.fields.nWorms, "$10");
    EXPECT_EQ(s.fields.side, "2");
    EXPECT_EQ(s.fields.maxLength, "7");
    EXPECT_EQ(s.fields.rcRange, "0.9");
    EXPECT_EQ(s.options.fadeFactor, "2");
    EXPECT_EQ(s.interval, "20");
    EXPECT_TRUE(s.options.white);
    EXPECT_TRUE(s.options.circular);
    // The two flags not given must stay off beside the two that are.
    EXPECT_FALSE(s.options.boundaries);
    EXPECT_FALSE(s.options.wormhate);
    EXPECT_EQ(s.seed, 42u);

    const Parsed random = Parse({"--root", "--seed", "random"}, nullptr);
    ASSERT_TRUE(random.settings) << random.problem.toStdString();
    // Only the presence of a seed is checked, as "random" names no value to expect.
    EXPECT_TRUE(random.settings->seed);
}

// Every option of the dance's table is one of the screensaver's, told apart from its own.
TEST(SaverOptions, TakesEveryOptionOfTheDance)
{
    // A check box takes no value; any other kind needs one or the parse fails. The "7" need not
    // suit the option, because only the parser sees it here and `Read` is not called.
    for (const DanceOptionSpec& row : kDanceOptionTable) {
        QStringList arguments{"wormdance", QStringLiteral("--") + QString::fromLatin1(row.name)};
        if (row.kind != DanceOptionKind::CheckBox)
            arguments.append(QStringLiteral("7"));
        QCommandLineParser parser;
        const SaverOptions options;
        options.AddTo(parser);
        ASSERT_TRUE(parser.parse(arguments)) << row.name << ": " << parser.errorText().toStdString();
        EXPECT_EQ(options.DanceOptionGiven(parser), QString::fromLatin1(row.name));
    }
}
