// Process entry of uSTMonitor.exe.
#include <windows.h>

#include "config/configuration.h"
#include "monitor/monitor_app.h"

// Loads the companion configuration, then runs the monitor and returns its result as the exit
// code.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    config::SetConfiguration(config::ResolveConfigurationForCompanion());
    return monitor::RunMonitor(instance);
}
