#pragma once
// Adding and changing schedule entries as the wizards and the schedule editor
// do, each as one locked read-change-write of the schedule file.
#include <windows.h>

#include <string>
#include <string_view>

#include "schedule/schedule_node.h"

namespace schedule {

// What the schedule editor offers: the type, the start time (for monthly its
// day field holds the day of the month) and the weekday.
struct ScheduleChoice {
    int32_t scheduleType = kWeekly;
    SYSTEMTIME startTime{};
    int32_t weekDay = 1;
};

// Adds an enabled entry with a new id for a project file just saved. False
// when the schedule file cannot be loaded or written.
[[nodiscard]] bool AddScheduleEntry(const ScheduleChoice& choice, const std::wstring& projectFile);

// Gives the entry `nodeId` the editor's type, weekday and start time, keeping
// everything else. False when the entry is not listed or the file cannot be
// loaded or written.
[[nodiscard]] bool ChangeScheduleEntry(std::wstring_view nodeId, const ScheduleChoice& choice);

}  // namespace schedule
