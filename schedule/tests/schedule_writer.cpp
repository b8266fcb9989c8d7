// Adds entries to the schedule file, one locked read-change-write each:
//   schedule_writer /Data:"<per-user data folder>" /Project:"<project file>" /Count:<n>
// Exit code 0 when every entry was added, 1 otherwise.
#include <windows.h>

#include <cwchar>
#include <string>

#include "config/configuration.h"
#include "platform/command_line.h"
#include "schedule/schedule_entry.h"

int main() {
    const wchar_t* commandLine = GetCommandLineW();
    const auto data = platform::FindSwitch(commandLine, L"Data");
    const auto project = platform::FindSwitch(commandLine, L"Project");
    const auto count = platform::FindSwitch(commandLine, L"Count");
    if (!data || !project || !count) return 1;
    config::Configuration configuration;
    configuration.userDataFolder = *data;
    config::SetConfiguration(configuration);
    const schedule::ScheduleChoice choice;
    for (long i = 0; i < wcstol(count->c_str(), nullptr, 10); ++i) {
        if (!schedule::AddScheduleEntry(choice, *project)) return 1;
    }
    return 0;
}
