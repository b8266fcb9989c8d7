#pragma once
// Writing data files so that a crash or a full disk never leaves a half-written
// file in place of a good one: the bytes go to a temporary file in the same
// folder, are flushed, and only then replace the target.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

[[nodiscard]] bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size);
[[nodiscard]] inline bool WriteFileAtomically(const std::wstring& path, std::string_view bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}
// Writes UTF-16 little-endian text with a byte-order mark.
[[nodiscard]] bool WriteUtf16FileAtomically(const std::wstring& path, std::wstring_view text);

// Creates an empty file only if no file or folder of that name exists: the one
// caller that gets true owns the name, even among callers racing for it.
enum class ClaimResult { Claimed, Taken, Failed };
[[nodiscard]] ClaimResult ClaimNewFile(const std::wstring& path);

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::wstring& path, std::string& bytes);

}  // namespace platform
