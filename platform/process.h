#pragma once
// Starting other programs of the installation.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/handle.h"

namespace platform {

// Starts `program` with CreateProcessW: normal priority, the program's own
// folder as current directory, standard handles passed on. `arguments` follow
// the quoted program path on the command line. With `wait`, waits for the end
// and returns its exit code; without, returns 0 once started. nullopt when it
// could not be started.
[[nodiscard]] std::optional<DWORD> StartProgram(const std::wstring& program, const std::wstring& arguments = {},
                                                bool wait = false);
// Starts `program` as StartProgram does and hands back the process handle
// (invalid when it could not be started), so the caller can tell when it ends.
[[nodiscard]] UniqueHandle LaunchProgram(const std::wstring& program, const std::wstring& arguments = {});

}  // namespace platform
