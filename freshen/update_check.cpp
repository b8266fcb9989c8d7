/*
 * Decides whether a description names a version newer than the installed one. CheckForUpdate
 * parses the installed version, reads the description bytes from a path or an http(s) address,
 * parses them, then compares versions; each failing step returns its own answer, so an earlier
 * failure hides later ones. A description is accepted only with a parsable version and an address
 * that passes IsSafeAddress, and only a newer version fills the address the caller may open.
 */
#include "freshen/update_check.h"

#include <windows.h>

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "platform/web_request.h"

namespace freshen {
namespace {

bool IsWebAddress(std::wstring_view text) {
    return platform::StartsWithNoCase(text, L"http://") || platform::StartsWithNoCase(text, L"https://");
}

// Strips spaces, tabs and the carriage return of CRLF lines at both ends; text of blanks only
// gives an empty view.
std::wstring_view Trimmed(std::wstring_view text) {
    const size_t first = text.find_first_not_of(L" \t\r");
    if (first == std::wstring_view::npos) return {};
    const size_t last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

// An address the shell may be given: http(s), a host, no blanks or control
// characters (nothing that could be taken for a program and its arguments).
bool IsSafeAddress(std::wstring_view address) {
    if (!IsWebAddress(address)) return false;
    const size_t host = address.find(L"//") + 2;
    if (host >= address.size() || address[host] == L'/') return false;
    for (wchar_t c : address) {
        if (c <= L' ' || c == 0x7F || c == L'"') return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint16_t>> ParseVersion(std::wstring_view text) {
    std::vector<uint16_t> fields;
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(text.find(L'.', at), text.size());
        // An empty field (leading, trailing or doubled dot), more than five digits or a fifth
        // field is refused before digits are read; five digits keep value at most 99999, so the
        // uint32 cannot overflow.
        if (end == at || end - at > 5 || fields.size() == 4) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = at; i < end; ++i) {
            if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(text[i] - L'0');
        }
        if (value > 0xFFFF) return std::nullopt;
        fields.push_back(static_cast<uint16_t>(value));
        if (end == text.size()) return fields;
        at = end + 1;
    }
}

int CompareVersions(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const uint16_t left = i < a.size() ? a[i] : 0, right = i < b.size() ? b[i] : 0;
        if (left != right) return left < right ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateDescription> ParseUpdateDescription(std::string_view bytes) {
    if (bytes.size() > kMaxDescriptionBytes) return std::nullopt;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // A NUL byte marks binary content, which is refused before any text conversion.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    const std::wstring text = platform::FromUtf8(bytes);
    std::optional<std::wstring> version, address;
    bool inUpdate = false, sawSection = false;
    size_t at = 0;
    // Looping up to at == size also takes a last line without a newline: end becomes size and at
    // moves past it.
    while (at <= text.size()) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        const std::wstring_view line = Trimmed(std::wstring_view(text).substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == L';') continue;
        if (line.front() == L'[') {
            // Any other section header turns inUpdate off, so its keys are ignored; sawSection
            // stays set once [Update] was seen.
            inUpdate = platform::EqualsNoCase(line, L"[Update]");
            sawSection = sawSection || inUpdate;
            continue;
        }
        const size_t equals = line.find(L'=');
        if (!inUpdate || equals == std::wstring_view::npos) continue;
        const std::wstring_view key = Trimmed(line.substr(0, equals));
        const std::wstring value(Trimmed(line.substr(equals + 1)));
        // A repeated key keeps its last value.
        if (platform::EqualsNoCase(key, L"Version")) version = value;
        if (platform::EqualsNoCase(key, L"Address")) address = value;
    }
    if (!sawSection || !version || !address || !ParseVersion(*version) || !IsSafeAddress(*address)) {
        return std::nullopt;
    }
    return UpdateDescription{*version, *address};
}

std::optional<std::string> ReadUpdateDescription(const std::wstring& location) {
    if (location.empty()) return std::nullopt;
    if (IsWebAddress(location)) return platform::FetchAddress(location, kMaxDescriptionBytes);
    // A path to something large is no description; it is not read at all.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attribute size lets a large file be refused unread; the check after reading covers a
    // file that grew in between.
    if (!GetFileAttributesExW(location.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0 ||
        data.nFileSizeLow > kMaxDescriptionBytes) {
        return std::nullopt;
    }
    std::string bytes;
    if (!platform::ReadWholeFile(location, bytes) || bytes.size() > kMaxDescriptionBytes) return std::nullopt;
    return bytes;
}

UpdateCheck CheckForUpdate(const std::wstring& installedVersion, const std::wstring& location) {
    UpdateCheck check;
    check.installedVersion = installedVersion;
    const std::optional<std::vector<uint16_t>> installed = ParseVersion(installedVersion);
    if (!installed) {
        check.answer = UpdateAnswer::UnknownInstalled;
        return check;
    }
    const std::optional<std::string> bytes = ReadUpdateDescription(location);
    if (!bytes) {
        check.answer = UpdateAnswer::Unreadable;
        return check;
    }
    const std::optional<UpdateDescription> description = ParseUpdateDescription(*bytes);
    if (!description) {
        check.answer = UpdateAnswer::Unparsable;
        return check;
    }
    if (CompareVersions(*ParseVersion(description->version), *installed) <= 0) {
        check.answer = UpdateAnswer::UpToDate;
        return check;
    }
    check.answer = UpdateAnswer::NewerVersion;
    check.newVersion = description->version;
    check.address = description->address;
    return check;
}

}  // namespace freshen
