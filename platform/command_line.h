#pragma once
// Command-line switches: "/" or "-", a name, ":", and a value; switches are
// separated by blanks or tabs; a token without ":" is ignored; names compare
// without regard to case.
//
// Two spellings of a switch are read alike:
// - as written by hand or by the scheduler, `/Name:"value"`: quotes only group
//   (blanks inside them do not split) and a backslash is an ordinary
//   character, so `/Folder:"E:\"` is E:\;
// - as a starter writes an argument by the standard Windows rules (the rules
//   of CommandLineToArgvW): `"/Name:\"value\""` or `/Name:\"value\"`, with
//   backslash-escaped quotes, after which the value loses its surrounding
//   quotes.
// A token is read by the standard rules when it starts with a quote or its
// value starts with an escaped quote.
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
