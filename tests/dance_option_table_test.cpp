// The dance's options as every front end reads them: their defaults, what each takes, and
// what is refused.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simulation/dance_option_table.h"

// Checks kDanceOptionTable row by row, then drives the two readers: ReadSeed for a single text and
// ReadDanceOptions for a list of name and value pairs. ReadDanceOptions fills the DanceChoice
// passed in and returns the problem as text, empty when the pairs were taken. Each check of it
// starts from a newly built DanceChoice, so no result leaks into the next.
TEST(DanceOptionTable, NamesAreOnceAndDefaultsAreTheWindows)
{
    std::set<std::string> names;
    for (const DanceOptionSpec& row : kDanceOptionTable) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // Addresses are compared, so the lookup must return the table's own row and not an equal
        // copy.
        EXPECT_EQ(FindDanceOption(row.name), &row);
        EXPECT_EQ(row.kind == DanceOptionKind::Field, row.text != nullptr) << row.name;
        EXPECT_EQ(row.kind == DanceOptionKind::CheckBox, row.box != nullptr) << row.name;
        // Other kinds have a null text accessor, so calling it without this guard would crash.
        if (row.kind == DanceOptionKind::Field) {
            DanceChoice untouched;
            EXPECT_EQ(row.text(untouched), row.defaultText) << row.name;
        }
    }
    EXPECT_EQ(FindDanceOption("ticks"), nullptr);
    // Names are matched without dashes: "worms" is an option, "--worms" is not.
    EXPECT_EQ(FindDanceOption("--worms"), nullptr);
    const DanceChoice defaults;
    EXPECT_EQ(defaults.fields.nWorms, kDefaults.nWorms);
    EXPECT_EQ(defaults.interval, kDefaults.interval);
    EXPECT_EQ(defaults.options, DanceOptions{});
    EXPECT_FALSE(defaults.seed);
}

TEST(DanceOptionTable, SeedsAreWholeNumbersOrRandom)
{
    const struct {
        const char* text;
        // nullopt means refused, which keeps a refused text apart from the valid seed 0.
        // 4294967295 is the largest uint32_t; one more must be refused, not wrapped to 0.
        std::optional<uint32_t> seed;
    } cases[] = {
        {"0", 0u}, {"1", 1u}, {"4294967295", 4294967295u}, {"04294967295", 4294967295u},
        {"4294967296", std::nullopt}, {"99999999999999999999999", std::nullopt}, {"-1", std::nullopt},
        {"", std::nullopt}, {"1.5", std::nullopt}, {"0x10", std::nullopt}, {" 1", std::nullopt},
        {"Random", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSeed(c.text), c.seed) << "'" << c.text << "'";
    // The drawn value is not fixed, so only its presence can be checked.
    EXPECT_TRUE(ReadSeed("random").has_value());
}

TEST(DanceOptionTable, PairsBecomeTheRunsInputs)
{
    // Pairs apply in order: boundaries goes on, then off, and ends false. An empty value, as for
    // white, switches a check box on.
    const std::vector<std::pair<std::string, std::string>> given{
        {"worms", "$10"}, {"pixel-size", "2"}, {"length", "7"}, {"last-val", "0.9"}, {"fade", "abc"},
        {"interval", "20"}, {"white", ""}, {"circular", "on"}, {"boundaries", "on"}, {"boundaries", "off"},
        {"seed", "42"}, {"worms", "3"}};
    DanceChoice choice;
    ASSERT_EQ(ReadDanceOptions(given, choice), "");
    EXPECT_EQ(choice.fields.nWorms, "3");   // the last one given
    EXPECT_EQ(choice.fields.side, "2");
    EXPECT_EQ(choice.fields.maxLength, "7");
    EXPECT_EQ(choice.fields.rcRange, "0.9");
    // A field's text is the dance's to convert, as the window's is.
    EXPECT_EQ(choice.options.fadeFactor, "abc");
    EXPECT_EQ(choice.interval, "20");
    EXPECT_TRUE(choice.options.white);
    EXPECT_TRUE(choice.options.circular);
    EXPECT_FALSE(choice.options.boundaries);
    EXPECT_FALSE(choice.options.wormhate);
    EXPECT_EQ(choice.seed, 42u);
}

TEST(DanceOptionTable, UnusableValuesAndNamesAreRefused)
{
    const struct {
        std::pair<std::string, std::string> given;
        const char* problem;
    } cases[] = {
        {{"seed", "-3"}, "--seed takes a whole number from 0 to 4294967295 or 'random', not '-3'."},
        {{"seed", ""}, "--seed takes a whole number from 0 to 4294967295 or 'random', not ''."},
        {{"white", "yes"}, "--white is a check box: on or off, not 'yes'."},
        {{"ticks", "3"}, "'ticks' is no option of the dance."},
    };
    for (const auto& c : cases) {
        DanceChoice choice;
        // The braces make a list of one pair, so each problem comes from that pair alone.
        EXPECT_EQ(ReadDanceOptions(std::vector{c.given}, choice), c.problem);
    }
}
