#include "platform/about_texts.h"

#include "platform/version.h"

namespace {
constexpr const char* kHomePage = "https://wormdance.example.org/";
} // namespace

std::string VersionText(const std::string& program)
{
    return program + " " WORMDANCE_VERSION "\n"
                     "Copyright (C) 2026 the wormdance developers.\n"
                     "License MIT: <https://opensource.org/licenses/MIT>.\n"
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
