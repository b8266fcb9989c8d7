/*
 * Formats a GUID as the 38-character braced text and parses exactly that form back, checking
 * braces, hyphens and hex digits by fixed position. Also creates new GUIDs through COM and tests
 * for the all-zero GUID.
 */
#include "platform/guid.h"

#include <objbase.h>

#include <cstdio>
#include <cwctype>

namespace platform {

std::wstring GuidToText(const GUID& g) {
    wchar_t text[kGuidTextLength + 1];
    // Upper-case hex, with Data4's eight bytes split two and six around the last hyphen; the
    // buffer holds 38 characters and the null.
    swprintf(text, kGuidTextLength + 1, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
             g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

static int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`; false on any non-hex character.
static bool ReadHex(std::wstring_view text, size_t pos, size_t digits, unsigned long long& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = HexValue(text[pos + i]);
        if (v < 0) return false;
        // At most 8 digits are read, so the value fits in 32 bits and never overflows.
        value = value * 16 + static_cast<unsigned>(v);
    }
    return true;
}

std::optional<GUID> GuidFromText(std::wstring_view t) {
    // The length is checked first, so every later index, up to 37, is in range.
    if (t.size() != kGuidTextLength || t[0] != L'{' || t[37] != L'}' || t[9] != L'-' || t[14] != L'-' ||
        t[19] != L'-' || t[24] != L'-')
        return std::nullopt;
    GUID g{};
    unsigned long long v = 0;
    if (!ReadHex(t, 1, 8, v)) return std::nullopt;
    g.Data1 = static_cast<unsigned long>(v);
    if (!ReadHex(t, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<unsigned short>(v);
    if (!ReadHex(t, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<unsigned short>(v);
    // Where each Data4 byte starts: 20 and 22, then six more after the hyphen at 24.
    static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(t, kBytePos[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<unsigned char>(v);
    }
    return g;
}

std::optional<GUID> NewGuid() {
    GUID g{};
    if (FAILED(CoCreateGuid(&g))) return std::nullopt;
    return g;
}

bool IsZeroGuid(const GUID& g) {
    static const GUID zero{};
    return IsEqualGUID(g, zero) != 0;
}

}  // namespace platform
