#pragma once
// When the monitor starts a scheduled run: the last time each entry fell due,
// and which entries are due now that did not run for that time yet.
//
// Times are local time as FILETIME ticks, like every run time of the product.
// Plain logic on the monitor's thread.
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "schedule/schedule_node.h"

namespace monitor {

struct WatchedEntry {
    schedule::ScheduleNode node;
    // When the entry's project was made (local ticks); a time before it is no
    // missed run. 0 when unknown.
    uint64_t createdAt = 0;
};

struct DueRun {
    schedule::ScheduleNode node;
    uint64_t dueAt = 0;  // local ticks
};

class RunPlanner {
public:
    // The entries as the schedule file now lists them. An entry that appears,
    // or whose schedule changes, while the monitor watches counts only times
    // from `now` on, so a change never starts a run for a time already past.
    void SetEntries(std::vector<WatchedEntry> entries, const SYSTEMTIME& now);

    // Enabled entries whose last due time lies after their last run, after
    // their project was made, after they were last changed, and after the due
    // time a run was last started for; with that due time.
    [[nodiscard]] std::vector<DueRun> DueRuns(const SYSTEMTIME& now) const;
    // A run was started (or given up) for this due time: never again for it.
    void MarkStarted(const std::wstring& nodeId, uint64_t dueAt);

    // The earliest next run of an enabled entry after `now`; nullopt without one.
    [[nodiscard]] std::optional<uint64_t> NextDue(const SYSTEMTIME& now) const;

private:
    struct Seen {
        std::wstring definition;  // type, times, weekday, enabled
        uint64_t since = 0;       // dues at or before this do not count
    };

    std::vector<WatchedEntry> entries_;
    bool watching_ = false;
    std::map<std::wstring, Seen> seen_;            // by upper-case id
    std::map<std::wstring, uint64_t> startedDue_;  // by upper-case id
};

}  // namespace monitor
