#pragma once
// wormdance-render's command line: its options (the window's fields and check boxes, the
// ticks and the outputs), the job they make, and the texts of --help, --version and the
// usage line.
//
// An option's value follows it as the next argument or after "=" (--ticks 5, --ticks=5),
// whatever it starts with; "--" ends the options, and "-" is standard output. The one-letter
// switches -h and -v may be joined (-hv), and --h and --v stand for them too. Given twice,
// an option takes its last value. Wherever --help is among the arguments, right or wrong,
// it is the outcome.

#include <string>
#include <vector>

#include "tools/render_job.h"

struct ParsedArguments {
    enum class Outcome { Run, Help, Version, Unusable };
    Outcome outcome = Outcome::Unusable;
    RenderJob job;          // for Run
    std::string problem;    // for Unusable: what is wrong with the arguments
};

// `arguments` as the process got them, the program first. An Interval that converts but
// no animation can show is unusable here; one that does not convert is left to the run,
// which reads it as the window does, after the first picture.
ParsedArguments ParseRenderArguments(const std::vector<std::string>& arguments);

// The program's name, which starts every message it prints.
std::string RenderProgram();
// The line shown with unusable arguments.
std::string RenderUsage();
// The text of --help.
std::string RenderHelpText();
// The text of --version, in the GNU form.
std::string RenderVersion();
