#pragma once
// The update check of "uFreshen.exe" as plain logic: the installed version is
// compared with the version of a small update description read from a file
// (local or network path) or an http(s) address.
//
// The description is text (UTF-8, a byte-order mark allowed), at most 64 KiB:
//
//     ; comments start with a semicolon
//     [Update]
//     Version=1.2.0.0
//     Address=https://velmora.example/lumenar/download
//
// Keys compare without regard to case; "Version" holds one to four decimal
// fields of at most 65535 and "Address" an http or https address, the page a
// user may open to fetch the newer version. Nothing here downloads or starts
// anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace freshen {

inline constexpr size_t kMaxDescriptionBytes = 64 * 1024;

// "1.2.0.10" as its fields; nullopt for anything else (empty fields, signs,
// blanks, more than four fields, a field above 65535).
[[nodiscard]] std::optional<std::vector<uint16_t>> ParseVersion(std::wstring_view text);
// Compares field by field, a missing field counting as 0: -1, 0 or 1.
[[nodiscard]] int CompareVersions(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b);

struct UpdateDescription {
    std::wstring version;
    std::wstring address;
};
[[nodiscard]] std::optional<UpdateDescription> ParseUpdateDescription(std::string_view bytes);

// The description's bytes from a path or an http(s) address; nullopt when it
// cannot be read or is larger than kMaxDescriptionBytes.
[[nodiscard]] std::optional<std::string> ReadUpdateDescription(const std::wstring& location);

enum class UpdateAnswer {
    UpToDate,          // the installed version is the described one or newer
    NewerVersion,      // the description names a newer version
    Unreadable,        // the description cannot be read
    Unparsable,        // the description was read but is not a description
    UnknownInstalled,  // the installed version cannot be read
};

struct UpdateCheck {
    UpdateAnswer answer = UpdateAnswer::Unreadable;
    std::wstring installedVersion;
    std::wstring newVersion;  // NewerVersion
    std::wstring address;     // NewerVersion
};

// Compares `installedVersion` with the description at `location`.
[[nodiscard]] UpdateCheck CheckForUpdate(const std::wstring& installedVersion, const std::wstring& location);

}  // namespace freshen
