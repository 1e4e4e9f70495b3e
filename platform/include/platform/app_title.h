#pragma once

#include <string>

// The application's title, derived from the program file's path: the file name without
// its directory and without everything from its first "." on, every character after the
// first in lower case ("/opt/ABC.EXE" gives "Abc").
std::string ApplicationTitle(const std::string& programPath);
