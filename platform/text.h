#pragma once
// Text conversions and comparisons. The program keeps UTF-16 everywhere; UTF-8
// exists only at the libxml2 boundary and is converted here.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

[[nodiscard]] std::string ToUtf8(std::wstring_view text);
// ToUtf8 onto the end of `out`, for texts built of many pieces.
void AppendUtf8(std::string& out, std::wstring_view text);
// Invalid UTF-8 sequences become U+FFFD.
[[nodiscard]] std::wstring FromUtf8(std::string_view text);

// Locale-independent case mapping (the same on every system language).
[[nodiscard]] std::wstring ToUpper(std::wstring_view text);
[[nodiscard]] std::wstring ToLower(std::wstring_view text);

[[nodiscard]] bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
[[nodiscard]] bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
[[nodiscard]] bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);

// Copies text into a fixed buffer of `capacity` characters (terminator
// included). Returns false, leaving an empty string, when it does not fit.
[[nodiscard]] bool CopyToFixed(wchar_t* buffer, size_t capacity, std::wstring_view text);

// Fills the "%s" and "%d" marks of a numbered text's format with `values` in
// order ("%%" is one "%"); marks without a value stay empty.
[[nodiscard]] std::wstring FillFormat(std::wstring_view format, std::initializer_list<std::wstring> values);

// A byte count as the shell words it ("1.20 KB", "3.45 MB").
[[nodiscard]] std::wstring ByteSizeText(uint64_t bytes);

}  // namespace platform
