#pragma once
// Strings of a module's version resource.
#include <string>

namespace platform {

// Reads "\StringFileInfo\<first translation>\<key>" from the version resource
// of the file at `modulePath`; empty when there is no such resource or key.
[[nodiscard]] std::wstring ReadVersionString(const std::wstring& modulePath, const wchar_t* key);

}  // namespace platform
