/*
 * Decides which schedule entries should start a run. SetEntries replaces the entry list and
 * records, per upper-cased node id, a text of the entry's schedule and a time up to which due
 * times do not count. DueRuns compares each enabled entry's last due time with the highest of its
 * last run, its project's creation time, that recorded time and the due time last started, and
 * MarkStarted raises the last of these. NextDue gives the earliest future run for the monitor's
 * sleep. Neither map is ever cleared, so an id that disappears and comes back keeps its history.
 */
#include "monitor/run_planner.h"

#include <algorithm>

#include "platform/filetime.h"
#include "platform/text.h"

namespace monitor {
namespace {

// 0 for a time that is not a valid date (a node that never ran is all zero).
uint64_t Ticks(const SYSTEMTIME& time) {
    FILETIME result{};
    // Returns 0 when the conversion fails, so such a time never raises a floor and never counts as
    // a due time.
    return SystemTimeToFileTime(&time, &result) ? platform::ToTicks(result) : 0;
}

// Any change of type, start time, weekday or enabled flag changes this text; re-enabling an entry
// therefore moves its `since` to now, so no run missed while it was disabled is started.
std::wstring Definition(const schedule::ScheduleNode& node) {
    const SYSTEMTIME& s = node.startTime;
    wchar_t text[160];
    swprintf(text, 160, L"%d|%u-%u-%u %u:%u:%u.%u|%d|%d", node.scheduleType, s.wYear, s.wMonth, s.wDay, s.wHour,
             s.wMinute, s.wSecond, s.wMilliseconds, node.weekDay, node.enabled);
    return text;
}

std::wstring Key(const wchar_t* nodeId) {
    return platform::ToUpper(nodeId);
}

}  // namespace

void RunPlanner::SetEntries(std::vector<WatchedEntry> entries, const SYSTEMTIME& now) {
    const uint64_t nowTicks = Ticks(now);
    for (const WatchedEntry& entry : entries) {
        const std::wstring definition = Definition(entry.node);
        // On the first load (watching_ false) `since` is 0, so runs missed while the monitor was
        // not running still count; an entry first seen on a later load counts only from now on.
        auto [seen, added] = seen_.try_emplace(Key(entry.node.nodeId), Seen{definition, watching_ ? nowTicks : 0});
        // A changed definition moves `since` to now, so a due time that is already past under the
        // new schedule never starts a run.
        if (!added && seen->second.definition != definition) seen->second = Seen{definition, nowTicks};
    }
    entries_ = std::move(entries);
    watching_ = true;
}

std::vector<DueRun> RunPlanner::DueRuns(const SYSTEMTIME& now) const {
    std::vector<DueRun> due;
    for (const WatchedEntry& entry : entries_) {
        if (!entry.node.enabled) continue;
        const std::optional<SYSTEMTIME> last = schedule::LastDueTime(entry.node, now);
        if (!last) continue;
        const std::wstring key = Key(entry.node.nodeId);
        // Example: last run Monday 05:00:03 with now Tuesday 12:00 gives a last due time of
        // Tuesday 05:00, which is above the floor, so one run is due.
        uint64_t floor = std::max(Ticks(entry.node.lastRunTime), entry.createdAt);
        if (const auto seen = seen_.find(key); seen != seen_.end()) floor = std::max(floor, seen->second.since);
        if (const auto started = startedDue_.find(key); started != startedDue_.end())
            floor = std::max(floor, started->second);
        const uint64_t dueAt = Ticks(*last);
        // Strictly greater: a due time equal to the floor, such as the one just started, does not
        // count again.
        if (dueAt > floor) due.push_back({entry.node, dueAt});
    }
    return due;
}

void RunPlanner::MarkStarted(const std::wstring& nodeId, uint64_t dueAt) {
    uint64_t& started = startedDue_[Key(nodeId.c_str())];
    // Keeping the maximum means an earlier due time never lowers the mark.
    started = std::max(started, dueAt);
}

// Only run times strictly after now count; a run time that fails to convert gives 0 and is
// skipped.
std::optional<uint64_t> RunPlanner::NextDue(const SYSTEMTIME& now) const {
    const uint64_t nowTicks = Ticks(now);
    std::optional<uint64_t> next;
    for (const WatchedEntry& entry : entries_) {
        if (!entry.node.enabled) continue;
        const uint64_t run = Ticks(schedule::NextRun(entry.node, now));
        if (run > nowTicks && (!next || run < *next)) next = run;
    }
    return next;
}

}  // namespace monitor
