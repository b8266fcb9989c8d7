/*
 * Builds a command line from the quoted program path and its arguments, then starts the program in
 * its own folder. StartProgram runs LaunchProgram and, when asked, blocks on the process handle to
 * read the exit code.
 */
#include "platform/process.h"

#include "platform/handle.h"
#include "platform/path.h"

namespace platform {

UniqueHandle LaunchProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    const std::wstring folder = FolderOf(program);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW needs a writable command-line buffer, hence data(); an empty folder passes
    // nullptr, so the caller's current directory is kept.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return {};
    CloseHandle(info.hThread);
    return UniqueHandle(info.hProcess);
}

std::optional<DWORD> StartProgram(const std::wstring& program, const std::wstring& arguments, bool wait) {
    const UniqueHandle process = LaunchProgram(program, arguments);
    if (!process) return std::nullopt;
    // Without waiting, success returns 0, the same value as a real exit code of 0.
    if (!wait) return DWORD{0};
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) return std::nullopt;
    return exitCode;
}

}  // namespace platform
