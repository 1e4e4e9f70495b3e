/*
 * Builds the texts a command-line program gives about itself, and turns the state of an output
 * stream into an exit status. The text functions only return strings; AnswerWritten belongs after
 * the caller has printed to `out`.
 */
#include "platform/about_texts.h"

#include <cerrno>
#include <cstring>

#include "platform/version.h"

namespace {
// The project's home page (the software-centre entry's too), where bugs are reported.
constexpr const char* kHomePage = "https://wormdance.example.org/";
} // namespace

std::string VersionText(const std::string& program)
{
    return program + " " WORMDANCE_VERSION "\n"
                     WORMDANCE_COPYRIGHT ".\n"
                     "License MIT: <https://opensource.org/license/mit>.\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string BugReportText()
{
    return std::string("Report bugs to: <") + kHomePage + ">\n" + "wormdance home page: <" + kHomePage + ">\n";
}

std::string TryHelpText(const std::string& program)
{
    return "Try '" + program + " --help' for more information.\n";
}

int AnswerWritten(const std::string& program, std::FILE* out, std::FILE* err)
{
    // Buffered text may meet a full disk only when it is flushed, while ferror also catches a
    // write that failed earlier.
    if (std::fflush(out) == 0 && !std::ferror(out))
        return 0;
    std::fprintf(err, "%s: Cannot write to standard output: %s.\n", program.c_str(), std::strerror(errno));
    return 1;
}
