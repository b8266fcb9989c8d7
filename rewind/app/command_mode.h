#pragma once
// The tool without a window: restores what /All or /Only chose and prints
// every file not restored with its reason. Returns the exit code.
#include "rewind/arguments.h"

namespace quickrestore {

[[nodiscard]] int RunCommandMode(const ParsedArguments& parsed);

}  // namespace quickrestore
