// Stands in for the quick-restore tool in tests: writes its own path and the
// arguments it was given, as UTF-16, to "launched.txt" in the folder named by
// the environment variable LMR_LAUNCH_RECORD.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"LMR_LAUNCH_RECORD", folder, MAX_PATH)) return 1;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring text = std::wstring(self) + L"\n" + GetCommandLineW();
    const std::wstring partial = std::wstring(folder) + L"\\launched.tmp";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return MoveFileW(partial.c_str(), (std::wstring(folder) + L"\\launched.txt").c_str()) ? 0 : 1;
}
