#pragma once
// The scheduled-run mode: runs the one scheduled backup named on the command
// line without the main window, and returns when it is over.
#include <windows.h>

namespace app {

int RunScheduleApp(HINSTANCE instance, const wchar_t* commandLine);

}  // namespace app
