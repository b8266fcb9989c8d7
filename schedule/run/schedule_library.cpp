/*
 * Builds and parses the schedule library's command line and loads its export. ScheduleCommandLine
 * and ParseScheduleArguments use the same three switches. ScheduleLibrary holds the module and the
 * export pointer, and both loaded() and Run test only that pointer.
 */
#include "schedule/run/schedule_library.h"

#include "config/configuration.h"
#include "platform/command_line.h"
#include "platform/handle.h"
#include "platform/path.h"

namespace schedule {
namespace {

std::wstring SwitchText(const wchar_t* name, const std::wstring& value) {
    // For name Folder and value D:\Backup, this gives ` /Folder:"D:\Backup"`, with a leading space
    // so that switches can be concatenated.
    return std::wstring(L" /") + name + L":\"" + value + L"\"";
}

}  // namespace

ScheduleArguments ParseScheduleArguments(std::wstring_view commandLine) {
    ScheduleArguments arguments;
    // A missing switch becomes an empty string, so the result does not tell a missing switch from
    // an empty one.
    arguments.projectFile = platform::FindSwitch(commandLine, kScheduleOnlySwitch).value_or(L"");
    arguments.projectId = platform::FindSwitch(commandLine, kProjectIdSwitch).value_or(L"");
    arguments.folder = platform::FindSwitch(commandLine, kFolderSwitch).value_or(L"");
    return arguments;
}

std::wstring ScheduleCommandLine(const ScheduleArguments& arguments) {
    return SwitchText(kScheduleOnlySwitch, arguments.projectFile) + SwitchText(kProjectIdSwitch, arguments.projectId) +
           SwitchText(kFolderSwitch, arguments.folder);
}

std::optional<std::wstring> ScheduledProjectFile(std::wstring_view commandLine) {
    std::optional<std::wstring> file = platform::FindSwitch(commandLine, kScheduleOnlySwitch);
    // An empty ScheduleOnly value counts as no file, so the scheduled-run mode does not start.
    if (!file || file->empty()) return std::nullopt;
    return file;
}

std::wstring ScheduleLibrary::DefaultPath() {
    return platform::JoinPath(config::Config().programFolder, kScheduleLibraryName);
}

ScheduleLibrary::ScheduleLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
    run_ = module_.Export<RunScheduleFunction>(kRunScheduleExport);
}

bool ScheduleLibrary::Run(const std::wstring& commandLine, RunCallbacks& callbacks) const {
    if (!run_) return false;
    // The export's return value is ignored; callers read the outcome from callbacks.result.
    run_(commandLine.c_str(), &callbacks);
    return true;
}

}  // namespace schedule
