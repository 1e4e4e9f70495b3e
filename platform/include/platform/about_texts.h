#pragma once
// The texts every program of the project ends its --help and --version with, and points
// to its help with, in the form GNU programs give them (a packager or a user reads them
// as they read any other program's), and the check that such an answer was written.

#include <cstdio>
#include <string>

// For --version: "PROGRAM VERSION", the copyright (the LICENSE file's line), the licence
// (MIT, as LICENSE says) and that there is no warranty, a line each.
std::string VersionText(const std::string& program);

// The end of --help: where to report bugs, and the home page, a line each.
std::string BugReportText();

// The line after a refusal of the arguments: "Try 'PROGRAM --help' for more information."
std::string TryHelpText(const std::string& program);

// After a usage or a version written to `out`: 0 when it reached its reader, or 1 once
// "PROGRAM: Cannot write to standard output: REASON." is told on `err` (`> /dev/full` is a
// failed write, not a success).
int AnswerWritten(const std::string& program, std::FILE* out, std::FILE* err);
