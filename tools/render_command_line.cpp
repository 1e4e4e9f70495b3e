#include "tools/render_command_line.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "picture_files/video_file.h"
#include "platform/about_texts.h"
#include "platform/convert.h"
#include "platform/output_paths.h"
#include "simulation/dance_option_table.h"
#include "simulation/defaults.h"

namespace {

constexpr const char* kProgram = "wormdance-render";
constexpr std::string_view kStandardOutput = kStandardOutputName;

// One option: its long name, its one-letter name (if any), the name of its value (empty
// for a switch), the value it takes when not given, its line of the help, and the dance's
// option it is (null for the renderer's own).
struct Option {
    std::string name;
    std::string letter;
    std::string valueName;
    std::string defaultValue;
    std::string description;
    const DanceOptionSpec* dance = nullptr;
};

// The renderer's own options.
constexpr const char* kTicks = "ticks";
constexpr const char* kSize = "size";
constexpr const char* kFrames = "frames";
constexpr const char* kAnimation = "animation";
constexpr const char* kVideo = "video";
constexpr const char* kHelp = "help";
constexpr const char* kVersion = "version";

// The dance's option, with the renderer's line of the help.
Option DanceOption(const DanceOptionSpec& row)
{
    const std::string control = row.control;
    std::string description;
    switch (row.kind) {
    case DanceOptionKind::Field: {
        // Here the Interval is also how long each frame of an animation or a video shows.
        const std::string extra =
            std::string_view(row.name) == "interval" ? ": milliseconds each frame of an animation or a video shows" : "";
        description = "the " + control + " field" + extra + " (default \"" + row.defaultText + "\")";
        break;
    }
    case DanceOptionKind::CheckBox:
        description = "the " + control + " check box" + (*row.effect ? std::string(": ") + row.effect : "");
        break;
    case DanceOptionKind::Seed:
        description = "seed the random source with N, as the program seeds 1 at start, or with a random seed "
                      "(default: the program's own start, seed 1)";
        break;
    }
    return {row.name, "", row.valueName, row.defaultText, description, &row};
}

// The dance's options of `kind`, in the table's order.
void AddDanceOptions(DanceOptionKind kind, std::vector<Option>& options)
{
    for (const DanceOptionSpec& row : kDanceOptionTable) {
        if (row.kind == kind)
            options.push_back(DanceOption(row));
    }
}

// In the order the help lists them.
std::vector<Option> Options()
{
    const std::string edge = std::to_string(kDefaults.pictureEdge);
    std::vector<Option> options;
    AddDanceOptions(DanceOptionKind::Field, options);
    options.push_back({kTicks, "", "N", "0", "timer ticks after the Lines press (default 0)"});
    options.push_back({kSize, "", "WxH", edge + "x" + edge,
                       "the picture's width and height in pixels, up to " + std::to_string(kLargestWidth) + "x" +
                           std::to_string(kLargestHeight) + " (default " + edge + "x" + edge + ")"});
    AddDanceOptions(DanceOptionKind::Seed, options);
    AddDanceOptions(DanceOptionKind::CheckBox, options);
    options.push_back({kFrames, "", "DIR", "",
                       "also write every painted picture as DIR/frame-00000.png, DIR/frame-00001.png, ... (the "
                       "folder is made if need be)"});
    options.push_back({kAnimation, "", "FILE.webp", "",
                       "also write the whole run, the Lines picture and every tick, as a lossless looping animated "
                       "WebP (or, for FILE.gif, a looping GIF); - for standard output"});
    options.push_back({kVideo, "", "FILE", "",
                       "also write the whole run as a video: FILE.mp4 (H.264), FILE.webm (VP9) or FILE.mkv (FFV1, "
                       "lossless)"});
    options.push_back({kHelp, "h", "", "", "show this help"});
    options.push_back({kVersion, "v", "", "", "show the program's version"});
    return options;
}

const char* const kOutputName = "OUTPUT.png";
const char* const kOutputDescription =
    "the last picture, as PNG; - for standard output; may be left out with --frames, --animation or --video";

const char* const kHelpEnd =
    "\n"
    "Text options are read as the window reads its fields (--worms '$10' is 16\n"
    "worms). A name with another suffix than .png for OUTPUT, or .webp or .gif for\n"
    "--animation, is refused; a name without a suffix (a FIFO, /dev/null) is written\n"
    "as it is, but a video's suffix chooses its kind. A file is replaced only once\n"
    "it is written whole, and keeps its owner, group and permissions; one you may\n"
    "not write is refused. A FIFO or a device is written in place. Binary data is\n"
    "never written to a terminal, named or as standard output. OUTPUT, --animation\n"
    "and --video may not be one of the frames, nor one file, named or as standard\n"
    "output.\n"
    "\n"
    "Environment:\n"
    "  WORMDANCE_THREADS  threads that encode the frames (default: the cores it may\n"
    "                     run on, at most 8; 1 encodes them between the ticks)\n";

// The help's lines end before this column.
constexpr std::size_t kHelpWidth = 79;

// "  NAMES  description": the names padded to `column`, the description wrapped at
// blanks into the columns left, every line ending before kHelpWidth.
std::string HelpEntry(const std::string& names, std::size_t column, const std::string& description)
{
    std::string text;
    std::string line;
    std::size_t start = 0;
    const auto flush = [&] {
        const std::string lead = text.empty() ? "  " + names : std::string();
        text += lead + std::string(column - lead.size(), ' ') + line + "\n";
        line.clear();
    };
    while (start < description.size()) {
        std::size_t end = description.find(' ', start);
        if (end == std::string::npos)
            end = description.size();
        const std::string word = description.substr(start, end - start);
        const std::size_t room = kHelpWidth - column;
        if (!line.empty() && line.size() + 1 + word.size() > room)
            flush();
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    flush();
    return text;
}

std::string Names(const Option& option)
{
    // Gives "-h, --help" for a switch with a letter and "--ticks <N>" for an option with a value.
    std::string names = option.letter.empty() ? std::string() : "-" + option.letter + ", ";
    names += "--" + option.name;
    if (!option.valueName.empty())
        names += " <" + option.valueName + ">";
    return names;
}

// What the arguments set: each option's last value (or whether a switch was given), the
// other arguments in order, and what could not be read.
struct CommandLine {
    explicit CommandLine(const std::vector<Option>& all) : options(all) {}

    const std::vector<Option>& options;
    std::vector<bool> given = std::vector<bool>(options.size(), false);
    std::vector<std::string> values = std::vector<std::string>(options.size());
    std::vector<std::string> positional;
    std::vector<std::string> unknown;   // names of options there are not
    std::string problem;                // the last argument that could not be read

    bool Given(const std::string& name) const { return given[Index(name)]; }
    std::string Value(const std::string& name) const
    {
        const std::size_t k = Index(name);
        return given[k] ? values[k] : options[k].defaultValue;
    }

private:
    std::size_t Index(const std::string& name) const
    {
        std::size_t k = 0;
        while (options[k].name != name)
            ++k;
        return k;
    }
};

// The option named `name` (its long name or its letter), or -1.
int Find(const std::vector<Option>& options, const std::string& name)
{
    for (std::size_t k = 0; k < options.size(); ++k) {
        // The test for an empty letter matters for an argument such as "--=5", whose name is
        // empty: without it the name would match the first option that has no letter.
        if (options[k].name == name || (!options[k].letter.empty() && options[k].letter == name))
            return static_cast<int>(k);
    }
    return -1;
}

// Option `k` as named by arguments[at], with its value after "=" or in the next argument.
void TakeOption(const std::vector<Option>& options, int k, const std::vector<std::string>& arguments,
                std::size_t& at, CommandLine& line)
{
    const std::string& argument = arguments[at];
    // The first "=" splits, so a value may hold more of them: --worms=a=b gives "a=b".
    const std::size_t assign = argument.find('=');
    if (options[static_cast<std::size_t>(k)].valueName.empty()) {
        if (assign != std::string::npos) {
            line.problem = "Unexpected value after '" + argument.substr(0, assign) + "'.";
            return;
        }
        line.given[static_cast<std::size_t>(k)] = true;
        return;
    }
    if (assign != std::string::npos) {
        line.values[static_cast<std::size_t>(k)] = argument.substr(assign + 1);
    } else if (at + 1 < arguments.size()) {
        // `at` is the reading loop's own index: moving it on here keeps the value from being read
        // again as an option or as OUTPUT.
        line.values[static_cast<std::size_t>(k)] = arguments[++at];
    } else {
        line.problem = "Missing value after '" + argument + "'.";
        return;
    }
    // Reached only with a value in hand, so an option whose value is missing does not count as
    // given.
    line.given[static_cast<std::size_t>(k)] = true;
}

// Every argument is read, so that all unknown names are told at once; the last problem
// otherwise is the one told.
CommandLine ReadCommandLine(const std::vector<Option>& options, const std::vector<std::string>& arguments)
{
    CommandLine line(options);
    bool optionsEnded = false;
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] == '-') {
            const std::string name = argument.substr(2, argument.find('=') - 2);
            const int k = Find(options, name);
            if (k < 0)
                line.unknown.push_back("--" + name);
            else
                TakeOption(options, k, arguments, at, line);
        } else {
            // Letters joined after one "-"; every one-letter option is a switch, and "="
            // after a letter gives it a value it cannot take. After a letter that is no
            // option the rest is not read as letters (-o.png is one unknown option).
            int k = -1;
            for (std::size_t pos = 1; pos < argument.size(); ++pos) {
                k = Find(options, argument.substr(pos, 1));
                if (k < 0) {
                    line.unknown.push_back("-" + argument.substr(pos, 1));
                    break;
                }
                if (pos + 1 < argument.size() && argument[pos + 1] == '=')
                    break;
                line.given[static_cast<std::size_t>(k)] = true;
            }
            if (k >= 0)
                TakeOption(options, k, arguments, at, line);
        }
    }
    return line;
}

std::string Problem(const CommandLine& line)
{
    if (!line.problem.empty())
        return line.problem;
    if (line.unknown.size() == 1)
        return "Unknown option '" + line.unknown.front() + "'.";
    std::string names;
    for (const std::string& name : line.unknown)
        names += (names.empty() ? "'" : ", '") + name + "'";
    return names.empty() ? std::string() : "Unknown options: " + names + ".";
}

// A count written as decimal digits alone: no sign, no blanks.
bool ReadCount(const std::string& text, uint64_t& count)
{
    // The empty text needs its own test, since all_of is true of no characters.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so that the value cannot wrap round. At 1844674407370955161 a
        // further digit 5 gives exactly UINT64_MAX and passes; a 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Set only on success: a refused text leaves the caller's count as it was.
    count = value;
    return true;
}

// A size written WxH: two counts from 1 to the largest picture's, joined by "x".
bool ReadSize(const std::string& text, int& width, int& height)
{
    // Only a small "x" joins the counts. "800x" leaves an empty second part, which ReadCount
    // refuses.
    const std::size_t by = text.find('x');
    if (by == std::string::npos || text.find('x', by + 1) != std::string::npos)
        return false;
    uint64_t w = 0;
    uint64_t h = 0;
    if (!ReadCount(text.substr(0, by), w) || !ReadCount(text.substr(by + 1), h))
        return false;
    // Compared while still 64 bits wide, so that a huge number is refused before the casts below
    // could cut it down to one that fits.
    if (w < 1 || h < 1 || w > kLargestWidth || h > kLargestHeight)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Changes only the letters A to Z, whatever the locale; other bytes of a name stay as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `name` is standard output, has no suffix, or has `suffix` (in any case): the
// text after the last "." of its last part.
bool NamesKind(const std::string& name, const std::string& suffix)
{
    if (name == kStandardOutput)
        return true;
    const std::size_t slash = name.rfind('/');
    // Only the last part counts: in "runs.d/last" the dot belongs to the folder, and the name has
    // no suffix.
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    // A name ending in a dot counts as having no suffix. So does the empty name, which lets
    // ParseRenderArguments ask about an OUTPUT or animation that was not given.
    if (dot == std::string::npos || dot + 1 == file.size())
        return true;
    const std::string own = file.substr(dot + 1);
    // Given both ends of both texts, equal also compares their lengths: "PNG" matches "png", while
    // "pn" and "pngx" do not.
    return std::equal(own.begin(), own.end(), suffix.begin(), suffix.end(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

// Why the Interval, where it converts, cannot be the job's animation's or video's: empty
// when it can, or when it does not convert (the run reports that as the window does).
std::string FrameIntervalRefusal(const RenderJob& job)
{
    const std::optional<int32_t> milliseconds = TryStrToInt(job.interval);
    return milliseconds ? FrameIntervalProblem(job, *milliseconds) : std::string();
}

} // namespace

std::string RenderProgram()
{
    return kProgram;
}

std::string RenderUsage()
{
    return std::string("Usage: ") + kProgram + " [options] " + kOutputName;
}

std::string RenderHelpText()
{
    const std::vector<Option> options = Options();
    std::size_t widest = std::string(kOutputName).size();
    for (const Option& option : options)
        widest = std::max(widest, Names(option).size());
    // Two blanks before the names, two after the widest.
    const std::size_t column = widest + 4;
    const std::string edge = std::to_string(kDefaults.pictureEdge);
    std::string text = RenderUsage() + "\n" +
                       "Paints a worm dance as the window does after Lines and N timer ticks, from a\n"
                       "fresh start, and writes the picture (" + edge + " x " + edge +
                       " unless --size says otherwise) as\n"
                       "OUTPUT.png.\n"
                       "\nOptions:\n";
    for (const Option& option : options)
        text += HelpEntry(Names(option), column, option.description);
    text += "\nArguments:\n" + HelpEntry(kOutputName, column, kOutputDescription);
    return text + kHelpEnd + "\n" + BugReportText();
}

std::string RenderVersion()
{
    return VersionText(kProgram);
}

ParsedArguments ParseRenderArguments(const std::vector<std::string>& arguments)
{
    ParsedArguments parsed;
    const std::vector<Option> options = Options();
    const CommandLine line = ReadCommandLine(options, arguments);
    // Asked for, the help comes whatever else is there, right or wrong.
    if (line.Given(kHelp)) {
        parsed.outcome = ParsedArguments::Outcome::Help;
        return parsed;
    }
    parsed.problem = Problem(line);
    if (!parsed.problem.empty())
        return parsed;
    if (line.Given(kVersion)) {
        parsed.outcome = ParsedArguments::Outcome::Version;
        return parsed;
    }
    const auto value = [&](const char* name) { return line.Value(name); };
    RenderJob& job = parsed.job;
    job.framesDir = value(kFrames);
    job.animation = value(kAnimation);
    job.video = value(kVideo);
    const std::vector<std::string>& positional = line.positional;
    if (positional.size() > 1) {
        parsed.problem = "One OUTPUT.png only, not " + std::to_string(positional.size()) + " files.";
        return parsed;
    }
    if (line.Given(kFrames) && job.framesDir.empty()) {
        parsed.problem = "--frames needs a folder.";
        return parsed;
    }
    if (line.Given(kAnimation) && job.animation.empty()) {
        parsed.problem = "--animation needs a file name.";
        return parsed;
    }
    if (line.Given(kVideo) && job.video.empty()) {
        parsed.problem = "--video needs a file name.";
        return parsed;
    }
    if (positional.empty() && job.framesDir.empty() && job.animation.empty() && job.video.empty()) {
        parsed.problem = "No OUTPUT.png given.";
        return parsed;
    }
    if (!positional.empty())
        job.output = positional.front();
    if (job.output.empty() && !positional.empty()) {
        parsed.problem = "OUTPUT.png cannot be an empty name.";
        return parsed;
    }
    if (!NamesKind(job.output, "png")) {
        parsed.problem = "'" + job.output + "' is not a .png name: " + kProgram + " writes PNG pictures only.";
        return parsed;
    }
    if (!NamesKind(job.animation, "webp") && !NamesKind(job.animation, "gif")) {
        parsed.problem = "'" + job.animation + "' is not a .webp or .gif name: --animation writes WebP or GIF only.";
        return parsed;
    }
    if (!job.video.empty() && !VideoKindOf(job.video)) {
        parsed.problem = "'" + job.video + "' is not a " + VideoSuffixes() + " name: the suffix chooses the video's kind.";
        return parsed;
    }
    if (job.output == kStandardOutput && job.animation == kStandardOutput) {
        parsed.problem = "OUTPUT.png and --animation cannot both go to standard output.";
        return parsed;
    }
    if (!ReadCount(value(kTicks), job.ticks)) {
        parsed.problem = "--ticks takes a whole number 0 or more, not '" + value(kTicks) + "'.";
        return parsed;
    }
    if (!ReadSize(value(kSize), job.width, job.height)) {
        parsed.problem = "--size takes WIDTHxHEIGHT, each from 1 pixel up to " + std::to_string(kLargestWidth) + "x" +
                         std::to_string(kLargestHeight) + ", not '" + value(kSize) + "'.";
        return parsed;
    }
    // The dance's options, given or not: each takes its default from the table.
    DanceChoice dance;
    for (std::size_t k = 0; k < options.size(); ++k) {
        if (options[k].dance == nullptr || !line.given[k])
            continue;
        parsed.problem = ReadDanceOption(*options[k].dance, line.values[k], dance);
        if (!parsed.problem.empty())
            return parsed;
    }
    job.fields = dance.fields;
    job.options = dance.options;
    job.interval = dance.interval;
    job.seed = dance.seed;
    if (!job.animation.empty() || !job.video.empty()) {
        const std::string refusal = FrameIntervalRefusal(job);
        if (!refusal.empty()) {
            parsed.problem = refusal + ".";
            return parsed;
        }
    }
    parsed.outcome = ParsedArguments::Outcome::Run;
    return parsed;
}
