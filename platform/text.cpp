/*
 * Converts between UTF-16 and UTF-8, maps case, compares without case and fills small formats for
 * the rest of the program. Each routine first checks for plain ASCII with IsAscii and handles it
 * with a simple loop, calling Windows text functions only for other characters. ToUtf8, ToUpper,
 * ToLower and the prefix and suffix tests are thin layers over AppendUtf8, MapCase and
 * EqualsNoCase.
 */
#include "platform/text.h"

// clang-format off
#include <windows.h>
#include <shlwapi.h>
// clang-format on

namespace platform {

namespace {

// Plain ASCII, the usual case of paths, converts and maps case without a
// system call (the results are the same).
template <typename Char>
bool IsAscii(std::basic_string_view<Char> text) {
    // The cast to unsigned makes a char with its top bit set, which is negative as a signed char,
    // count as at least 0x80, so UTF-8 lead and trail bytes are caught as well as wide characters
    // above 0x7F.
    for (const Char c : text)
        if (static_cast<unsigned>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string result;
    AppendUtf8(result, text);
    return result;
}

void AppendUtf8(std::string& out, std::wstring_view text) {
    if (text.empty()) return;
    // Old contents of out stay and new bytes go after position at: L"abc" appended to "x" takes
    // the ASCII path and gives "xabc".
    const size_t at = out.size();
    if (IsAscii(text)) {
        out.resize(at + text.size());
        for (size_t i = 0; i < text.size(); ++i) out[at + i] = static_cast<char>(text[i]);
        return;
    }
    const int size = static_cast<int>(text.size());
    // The first call, with a null buffer, only measures the UTF-8 length; the second writes into
    // the space reserved after at.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    out.resize(at + static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data() + at, bytes, nullptr, nullptr);
}

std::wstring FromUtf8(std::string_view text) {
    if (text.empty()) return {};
    if (IsAscii(text)) return std::wstring(text.begin(), text.end());
    const int size = static_cast<int>(text.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), chars);
    return result;
}

static std::wstring MapCase(std::wstring_view text, DWORD flags) {
    std::wstring result(text);
    if (IsAscii(text)) {
        // Any flag other than LCMAP_UPPERCASE lowers case on the ASCII path.
        const bool upper = flags == LCMAP_UPPERCASE;
        for (wchar_t& c : result) {
            if (upper && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
            if (!upper && c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        return result;
    }
    // The result is sized to the input and mapped in place; an empty text skips the call.
    if (!result.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, flags, text.data(), static_cast<int>(text.size()), result.data(),
                      static_cast<int>(result.size()), nullptr, nullptr, 0);
    return result;
}

std::wstring ToUpper(std::wstring_view text) { return MapCase(text, LCMAP_UPPERCASE); }
std::wstring ToLower(std::wstring_view text) { return MapCase(text, LCMAP_LOWERCASE); }

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    size_t same = 0;  // the ASCII start, compared without a system call
    for (; same < a.size() && a[same] < 0x80 && b[same] < 0x80; ++same) {
        const wchar_t upperA = a[same] >= L'a' && a[same] <= L'z' ? a[same] - (L'a' - L'A') : a[same];
        const wchar_t upperB = b[same] >= L'a' && b[same] <= L'z' ? b[same] - (L'a' - L'A') : b[same];
        if (upperA != upperB) return false;
    }
    a.remove_prefix(same);
    b.remove_prefix(same);
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool CopyToFixed(wchar_t* buffer, size_t capacity, std::wstring_view text) {
    if (capacity == 0) return false;
    // The text must leave room for its terminator: with capacity 4, "abc" fits and "abcd" is
    // refused.
    if (text.size() >= capacity) {
        buffer[0] = L'\0';
        return false;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return true;
}

std::wstring FillFormat(std::wstring_view format, std::initializer_list<std::wstring> values) {
    std::wstring text;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        // A lone "%" at the very end is copied as it is.
        if (c != L'%' || i + 1 == format.size()) {
            text += c;
            continue;
        }
        const wchar_t mark = format[++i];
        if (mark == L's' || mark == L'd') {
            // Surplus values are ignored; "%s of %d%%" with {"3", "5"} gives "3 of 5%".
            if (next != values.end()) text += *next++;
        } else {
            // An unknown mark such as "%x" is kept whole.
            if (mark != L'%') text += c;
            text += mark;
        }
    }
    return text;
}

std::wstring ByteSizeText(uint64_t bytes) {
    wchar_t buffer[64] = {};
    StrFormatByteSizeW(static_cast<LONGLONG>(bytes), buffer, 64);
    return buffer;
}

}  // namespace platform
