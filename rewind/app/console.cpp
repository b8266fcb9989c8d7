/*
 * Writes the command-line output one line at a time to an output handle that is found once and
 * then reused. Console handles get UTF-16 text, and pipes or files get UTF-8 bytes.
 */
#include "rewind/app/console.h"

#include <windows.h>

#include <string>

#include "platform/text.h"

namespace quickrestore {

namespace {

HANDLE Output() {
    // Resolved on first use only. A handed-over standard handle wins. Otherwise the parent's
    // console is attached and CONOUT$ is opened; with no console the handle stays invalid and
    // every later line is dropped.
    static HANDLE output = [] {
        HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
        if (handle && handle != INVALID_HANDLE_VALUE) return handle;
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return output;
}

}  // namespace

void WriteLine(std::wstring_view line) {
    HANDLE output = Output();
    if (output == INVALID_HANDLE_VALUE) return;
    std::wstring text(line);
    DWORD mode = 0, written = 0;
    // GetConsoleMode succeeds only on a console handle, and a console takes UTF-16 text directly.
    if (GetConsoleMode(output, &mode)) {
        text += L"\r\n";
        WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    text += L"\r\n";
    const std::string bytes = platform::ToUtf8(text);
    WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace quickrestore
