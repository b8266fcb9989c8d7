// Process entry of LmrBackup.exe: resolves the configuration, chooses the run
// mode, makes sure one interactive copy runs per logon, and runs the
// Application.
#include <windows.h>

#include <optional>

#include "app/application.h"
#include "config/configuration.h"
#include "app/startup.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "schedule/run/schedule_library.h"
#include "schedule/run/scheduled_run.h"

namespace {

// Returns 0 on each early exit. The mutex named after the window class with "$" appended catches a
// copy already in this session before the path-based InstanceGuard is consulted. Only when neither
// finds a copy does the monitor start and the Application run.
int RunInteractive(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showCommand) {
    const std::wstring className = config::GetWindowClassName();
    platform::NamedMutex classMutex(className + L"$", true);
    bool activate = classMutex.alreadyExisted();
    // Both mutexes stay held for the whole run.
    std::optional<app::InstanceGuard> guard;
    if (!activate) {
        guard.emplace(platform::ModuleFilePath());
        if (guard->state() == app::InstanceState::OtherLogon) {
            app::TellRunningUnderOtherLogon();
            return 0;
        }
        activate = guard->state() == app::InstanceState::RunningHere;
    }
    if (activate) {
        app::ActivateRunningCopy(className, config::GetWindowName());
        return 0;
    }
    app::StartMonitor();

    // Declared before the Application, so smoothing is restored only after the Application has
    // been destroyed.
    app::FontSmoothingScope smoothing;
    app::StartupParams params;
    params.instance = instance;
    params.previousInstance = previous;
    params.commandLine = commandLine;
    params.showCommand = showCommand;
    app::Application application(params);
    return application.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showCommand) {
    // The configuration is set before the mode is chosen because both modes read it; a null
    // command line counts as empty.
    config::SetConfiguration(config::ResolveConfigurationForThisProgram());
    if (schedule::ScheduledProjectFile(commandLine ? commandLine : L"")) {
        schedule::RunScheduleApp(instance, commandLine);
        return 0;
    }
    return RunInteractive(instance, previous, commandLine, showCommand);
}
