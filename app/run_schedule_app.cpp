/*
 * Forwards the scheduled-run mode to the schedule library and returns its result.
 */
#include "app/run_schedule_app.h"

#include "schedule/run/scheduled_run.h"

namespace app {

int RunScheduleApp(HINSTANCE instance, const wchar_t* commandLine) {
    return schedule::RunScheduleApp(instance, commandLine);
}

}  // namespace app
