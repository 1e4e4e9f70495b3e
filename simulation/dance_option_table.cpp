/*
 * Looks up options by name in kDanceOptionTable and writes their text values into a DanceChoice.
 * ReadDanceOptions hands each name and value pair in order to ReadDanceOption and stops at the
 * first problem, returned as a message; an empty string means success. What earlier pairs wrote
 * stays in the choice after a failure, and a repeated name overwrites.
 */
#include "simulation/dance_option_table.h"

#include <random>

const DanceOptionSpec* FindDanceOption(std::string_view name)
{
    for (const DanceOptionSpec& option : kDanceOptionTable) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

std::optional<uint32_t> ReadSeed(const std::string& text)
{
    if (text == "random")
        return std::random_device()();
    if (text.empty())
        return std::nullopt;
    uint64_t seed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seed = seed * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so seed is at most 4294967295 before the next multiplication
        // and the 64-bit sum cannot wrap.
        if (seed > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(seed);
}

std::string ReadDanceOption(const DanceOptionSpec& option, const std::string& value, DanceChoice& choice)
{
    const std::string name = option.name;
    switch (option.kind) {
    case DanceOptionKind::Field:
        option.text(choice) = value;
        return {};
    case DanceOptionKind::CheckBox:
        if (value != "" && value != "on" && value != "off")
            return "--" + name + " is a check box: on or off, not '" + value + "'.";
        // An empty value ticks the box, just as on does.
        option.box(choice) = value != "off";
        return {};
    case DanceOptionKind::Seed:
        // A refused value still empties choice.seed.
        choice.seed = ReadSeed(value);
        if (!choice.seed)
            return "--seed takes a whole number from 0 to 4294967295 or 'random', not '" + value + "'.";
        return {};
    }
    return {};
}

std::string ReadDanceOptions(std::span<const std::pair<std::string, std::string>> given, DanceChoice& choice)
{
    for (const auto& [name, value] : given) {
        const DanceOptionSpec* option = FindDanceOption(name);
        if (option == nullptr)
            return "'" + name + "' is no option of the dance.";
        if (std::string problem = ReadDanceOption(*option, value, choice); !problem.empty())
            return problem;
    }
    return {};
}
