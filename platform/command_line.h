#pragma once
// Command-line switches: "/" or "-", a name, ":", and a value that may stand in
// double quotes; switches are separated by blanks or tabs; a token without ":"
// is ignored; names compare without regard to case.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct CommandSwitch {
    std::wstring name;
    std::wstring value;
};

[[nodiscard]] std::vector<CommandSwitch> ParseSwitches(std::wstring_view commandLine);
// The names of the flag tokens: "/" or "-" and a name without ":" ("/All").
[[nodiscard]] std::vector<std::wstring> ParseFlags(std::wstring_view commandLine);
// The value of the first switch called `name`; nullopt when absent.
[[nodiscard]] std::optional<std::wstring> FindSwitch(std::wstring_view commandLine, std::wstring_view name);

}  // namespace platform
