// Process entry of LmrBackup.exe.
#include <windows.h>

#include "app/config/configuration.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    config::SetConfiguration(config::ResolveConfigurationForThisProgram());
    return 0;
}
