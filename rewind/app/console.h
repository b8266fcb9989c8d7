#pragma once
// Text output of the command-line mode. The tool is a windows program: its
// output goes to the standard output its starter handed over (a pipe or a
// file, written as UTF-8), or else to the console of the starting command
// prompt.
#include <string_view>

namespace quickrestore {

void WriteLine(std::wstring_view line);

}  // namespace quickrestore
