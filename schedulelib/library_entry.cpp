// The export of "uVelmora.ScheduleBackupDll.dll".
#include <objbase.h>
#include <windows.h>

#include "config/configuration.h"
#include "platform/path.h"
#include "schedulelib/scheduled_backup.h"

namespace {

// The library lives in the program folder; its configuration is that
// folder's, whichever program loaded it.
void UseProgramFolderConfiguration() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&UseProgramFolderConfiguration), &self);
    const std::wstring folder = platform::ModuleFolder(self);
    config::SetConfiguration(
        config::ResolveConfiguration(folder, platform::JoinPath(folder, config::kMainProgramName)));
}

}  // namespace

extern "C" int SBE_RunSchedule(const wchar_t* commandLine, schedule::RunCallbacks* callbacks) {
    if (!callbacks || callbacks->size < sizeof(schedule::RunCallbacks)) return schedule::kRunNotCompleted;
    callbacks->result = schedule::kRunNotCompleted;
    const HRESULT com = CoInitialize(nullptr);
    try {
        UseProgramFolderConfiguration();
        (void)schedulelib::RunScheduledProject(commandLine ? commandLine : L"", *callbacks);
    } catch (...) {
        // Nothing escapes into the caller; the run counts as not completed.
        callbacks->result = schedule::kRunNotCompleted;
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return callbacks->result;
}
