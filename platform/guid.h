#pragma once
// GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters, upper case.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kGuidTextLength = 38;

[[nodiscard]] std::wstring GuidToText(const GUID& guid);
// Accepts exactly the 38-character form (either case); anything else is nullopt.
[[nodiscard]] std::optional<GUID> GuidFromText(std::wstring_view text);
// A new random GUID (CoCreateGuid); nullopt if the system refuses.
[[nodiscard]] std::optional<GUID> NewGuid();
[[nodiscard]] bool IsZeroGuid(const GUID& guid);

}  // namespace platform
