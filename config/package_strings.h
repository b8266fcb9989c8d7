#pragma once
// The numbered user-interface strings of the resource package
// "UI\AUIuLmrBackupRes.aui": a plain XML data file read with libxml2.
//
//   <strings>
//     <string id="312">Velmora Lumenar Backup</string>
//   </strings>
//
// Line breaks inside a string become CR LF. Anything else in the file (another
// element or attribute, a missing or bad id, a duplicate id) makes the whole
// package unreadable, with a message that names the file and the line.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace config {

inline constexpr wchar_t kStringPackageFileName[] = L"AUIuLmrBackupRes.aui";

using StringTable = std::map<int, std::wstring>;

// Reads a string package; on failure returns nothing and, when `error` is
// given, describes the fault as "<path>(<line>): <what>".
[[nodiscard]] std::optional<StringTable> ReadStringPackage(const std::wstring& path, std::wstring* error = nullptr);

// "<ProgramFolder>\UI\AUIuLmrBackupRes.aui" of the current configuration.
[[nodiscard]] std::wstring StringPackagePath();

// The string with this number, or "" when the number or the package is
// missing. The package is read once per program folder and then kept; safe to
// call from any thread.
[[nodiscard]] std::wstring LoadPackageString(int number);
// The string with its first "%s" replaced by `value` (the value alone when the
// string has no "%s").
[[nodiscard]] std::wstring FormatPackageString(int number, const std::wstring& value);
// The string with each "%s" replaced by the next of `values`, in order.
[[nodiscard]] std::wstring FormatPackageString(int number, std::initializer_list<std::wstring> values);

}  // namespace config
