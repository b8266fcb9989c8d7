#include "app/run_schedule_app.h"

namespace app {

// The scheduled run is not built yet: the mode ends at once.
int RunScheduleApp(HINSTANCE, const wchar_t*) {
    return 0;
}

}  // namespace app
