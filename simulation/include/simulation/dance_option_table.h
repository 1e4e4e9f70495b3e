#pragma once
// The dance's options as every front end that takes options names them (the renderer's and
// the screensaver's command lines, a web page's link): one table of their names, the
// window's control each stands for and its default, and one reader of (name, value) pairs
// into a run's inputs. A front end adds its own options beside these (the renderer's
// outputs, the screensaver's window) and its own wording of the help; what an option is
// called, defaults to and takes is this file's alone.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "simulation/dance_options.h"
#include "simulation/dance_setup.h"
#include "simulation/defaults.h"

// What the dance's options ask for; each member starts as its option's default (the
// window's, from simulation/defaults.h).
struct DanceChoice {
    DanceFields fields;                          // N worms, Pixel size, Length, * lastVal, as typed
    DanceOptions options;                        // the check boxes and the Fade factor's text
    std::string interval = kDefaults.interval;   // the Interval field, as typed
    // The random source seeded with this, as the program seeds 1 at start-up; none for the
    // program's own start.
    std::optional<uint32_t> seed;
};

enum class DanceOptionKind {
    Field,      // a field's text, as typed: converted when the dance is built, as the window converts it
    CheckBox,   // on when given
    Seed,       // N or random
};

struct DanceOptionSpec {
    const char* name;          // "worms": --worms on a command line
    DanceOptionKind kind;
    const char* control;       // the window's field or check box it stands for; empty for the seed
    const char* valueName;     // what its value is called in a help; empty for a check box
    const char* defaultText;   // a field's text when the option is not given; empty otherwise
    const char* effect;        // what a check box does, for a help; may be empty
    std::string& (*text)(DanceChoice&) = nullptr;   // where a field's text goes
    bool& (*box)(DanceChoice&) = nullptr;           // what a check box sets
};

// In the order the screensaver's help lists them: the fields, the check boxes, the seed.
inline constexpr std::array<DanceOptionSpec, 11> kDanceOptionTable{{
    {"worms", DanceOptionKind::Field, "N worms", "TEXT", kDefaults.nWorms, "",
     [](DanceChoice& c) -> std::string& { return c.fields.nWorms; }},
    {"pixel-size", DanceOptionKind::Field, "Pixel size", "TEXT", kDefaults.side, "",
     [](DanceChoice& c) -> std::string& { return c.fields.side; }},
    {"length", DanceOptionKind::Field, "Length", "TEXT", kDefaults.maxLength, "",
     [](DanceChoice& c) -> std::string& { return c.fields.maxLength; }},
    {"last-val", DanceOptionKind::Field, "* lastVal", "TEXT", kDefaults.rcRange, "",
     [](DanceChoice& c) -> std::string& { return c.fields.rcRange; }},
    {"fade", DanceOptionKind::Field, "Fade factor", "TEXT", kDefaults.fadeFactor, "",
     [](DanceChoice& c) -> std::string& { return c.options.fadeFactor; }},
    {"interval", DanceOptionKind::Field, "Interval", "TEXT", kDefaults.interval, "",
     [](DanceChoice& c) -> std::string& { return c.interval; }},
    {"white", DanceOptionKind::CheckBox, "White", "", "", "grey instead of green", nullptr,
     [](DanceChoice& c) -> bool& { return c.options.white; }},
    {"boundaries", DanceOptionKind::CheckBox, "Boundaries", "", "",
     "strokes are clamped at the grid's edge, instead of wrapping round", nullptr,
     [](DanceChoice& c) -> bool& { return c.options.boundaries; }},
    {"circular", DanceOptionKind::CheckBox, "Circular", "", "", "values wrap into 0 .. 1 instead of clamping", nullptr,
     [](DanceChoice& c) -> bool& { return c.options.circular; }},
    {"wormhate", DanceOptionKind::CheckBox, "Wormhate", "", "", "", nullptr,
     [](DanceChoice& c) -> bool& { return c.options.wormhate; }},
    {"seed", DanceOptionKind::Seed, "", "N|random", "", ""},
}};

// The option named `name` (without dashes), or null.
const DanceOptionSpec* FindDanceOption(std::string_view name);

// Takes `value` for `option` into `choice`. A field takes any text; a check box is on for
// an empty value (a command line's switch) or "on", off for "off"; the seed takes a
// decimal number from 0 to 4294967295 or "random" (a seed of the system's randomness).
// Returns what is wrong with the value ("--seed takes ..."), or an empty text.
std::string ReadDanceOption(const DanceOptionSpec& option, const std::string& value, DanceChoice& choice);

// Takes each pair in turn (a name given twice takes its last value); a name the table
// lacks is refused too. Returns the first problem, or an empty text.
std::string ReadDanceOptions(std::span<const std::pair<std::string, std::string>> given, DanceChoice& choice);

// A seed as written: a decimal number 0 .. 4294967295 (digits alone), or "random". None
// for anything else.
std::optional<uint32_t> ReadSeed(const std::string& text);
