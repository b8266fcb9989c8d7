#pragma once
// The backup of one saved project, as the schedule library performs it for
// the scheduled-run mode and for "back up now": the project's file list, a
// new set named after the project in its destination, the same run, report
// and catalogue as the backup page, then the run's report beside the schedule
// file and its time and result in the project's schedule entries.
//
// Threads: the caller's worker thread (COM initialised); the backup itself
// runs on a thread of its own, waited for through the wait callback. The
// progress callback is called on both.
#include <windows.h>

#include <optional>
#include <string>

#include "engine/backup_job.h"
#include "schedule/run/schedule_library.h"

namespace schedulelib {

// Why a run did not complete.
enum class RunProblem {
    None,
    ProjectUnreadable,       // the project file cannot be read
    SelectionUnreadable,     // its category file cannot be read
    DestinationUnavailable,  // the destination cannot be made or written
    NotEnoughSpace,
    CannotStart,  // the set folder or the comment is too long
    Stopped,      // the progress callback said stop
};

struct RunOutcome {
    int32_t result = schedule::kRunNotCompleted;
    RunProblem problem = RunProblem::None;
    // What the report shows: the run's own summary once the backup ran,
    // else the name, destination and times alone.
    engine::BackupSummary summary;
    std::wstring setFolder;  // the set made (completed runs)
};

// Performs the backup the arguments name on the engine's backup road, asking
// the callbacks; fills in everything but the schedule records.
[[nodiscard]] RunOutcome PerformScheduledBackup(const schedule::ScheduleArguments& arguments,
                                                const schedule::RunCallbacks& callbacks);

// The whole library call: signals the project's running event for the
// duration, performs the backup, writes "<nodeId>.txt" for each schedule
// entry of the project and records their last run time and result. Returns
// the result (also left in the block).
int32_t RunScheduledProject(const std::wstring& commandLine, schedule::RunCallbacks& callbacks);

// The report of a run: the backup report, then the outcome and its reason.
[[nodiscard]] std::wstring RunReportText(const RunOutcome& outcome);

}  // namespace schedulelib
