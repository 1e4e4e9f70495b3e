#pragma once
// The texts every program of the project ends its --help and --version with, and points
// to its help with, in the form GNU programs give them (a packager or a user reads them
// as they read any other program's).

#include <string>

// For --version: "PROGRAM VERSION", the copyright, the licence (MIT, as LICENSE says) and
// that there is no warranty, a line each.
std::string VersionText(const std::string& program);

// The end of --help: where to report bugs, and the home page, a line each.
std::string BugReportText();

// The line after a refusal of the arguments: "Try 'PROGRAM --help' for more information."
std::string TryHelpText(const std::string& program);
