#pragma once
// The number and size texts the pages show.
#include <cstdint>
#include <string>

namespace ui {

// A whole number with the user's digit grouping ("12,345").
[[nodiscard]] std::wstring NumberText(uint64_t number);
// A size as the shell writes it ("1.20 MB").
[[nodiscard]] std::wstring ByteSizeText(uint64_t bytes);

}  // namespace ui
