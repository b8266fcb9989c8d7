/*
 * Turns counts and byte sizes into display text using the Windows locale and shell formatters.
 */
#include "ui/text_format.h"

#include <windows.h>
#include <shlwapi.h>

namespace ui {

std::wstring NumberText(uint64_t number) {
    const std::wstring digits = std::to_wstring(number);
    NUMBERFMTW format{};
    wchar_t decimal[4] = L".";
    wchar_t thousand[4] = L",";
    // Only the grouping separator comes from the locale; the decimal point never appears because
    // NumDigits is zero.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 4);
    format.NumDigits = 0;
    format.LeadingZero = 1;  // else zero itself comes out empty
    format.Grouping = 3;
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    wchar_t buffer[64] = {};
    // If formatting fails, the ungrouped digits are returned, so 12345 becomes 12345.
    return GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits.c_str(), &format, buffer, 64) > 0 ? buffer : digits;
}

std::wstring ByteSizeText(uint64_t bytes) {
    wchar_t buffer[64] = {};
    StrFormatByteSizeW(static_cast<LONGLONG>(bytes), buffer, 64);
    return buffer;
}

}  // namespace ui
