#pragma once
// What the history list shows of each scheduled project: the texts of its six
// columns, the order of rows, the destination's drive letter followed through
// the drive identities the project keeps, and how a row looks at a glance
// (a failed or missed run shows in its picture and text). Plain logic on the
// calling thread; the history page draws it.
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/drives/drive_identity.h"
#include "project/project_record.h"
#include "schedule/schedule_node.h"

namespace schedule {

enum class HistoryColumn { Name = 0, NextRun, ScheduledTime, ExecutionStatus, Status, TargetPath };
inline constexpr int kHistoryColumnCount = 6;

// The row's picture, by index of the list's image list.
enum class RowLook { Enabled = 0, Disabled = 1, Running = 2, Failed = 3, Missed = 4 };

// One listed project: its entry, its file, its record, and what the list
// keeps about it.
struct HistoryRow {
    std::wstring projectFile;
    project::ProjectRecord record;
    ScheduleNode node = ClearedScheduleNode();
    SYSTEMTIME nextRun{};
    // When the project file was made (local ticks); 0 when unknown. A due
    // time before it is no missed run.
    uint64_t createdAt = 0;
    bool running = false;
};

// The schedule file's listed entries and a row for each whose project file
// can be read, with its next run seen from `now`; nullopt when the schedule
// file cannot be loaded. COM must be initialised (the project reader).
struct ScheduleListing {
    std::vector<ScheduleNode> entries;
    std::vector<HistoryRow> rows;
};
[[nodiscard]] std::optional<ScheduleListing> ReadScheduleListing(const SYSTEMTIME& now);

// How the list words a row; the defaults are the configuration's.
struct HistoryTextOptions {
    bool showLastResult = true;
    std::wstring lastResultFormat = L" (%s)";
};

// The date in the user's short format and the time without seconds.
[[nodiscard]] std::wstring FormatRunTime(const SYSTEMTIME& time);
// "Weekly, every Monday 05:00" and the like.
[[nodiscard]] std::wstring ScheduleDescription(const ScheduleNode& node);
// "-" before the first run; the time and the result word after it; the
// running text while it runs; a missed run says so after the last result.
[[nodiscard]] std::wstring ExecutionStatusText(const HistoryRow& row, const SYSTEMTIME& now,
                                               const HistoryTextOptions& options);
// The destination with its drive letter moved to where the drive the project
// was made on now is (found by its identity among `machine`'s entries).
[[nodiscard]] std::wstring CorrectedDestination(const project::ProjectRecord& record,
                                                const engine::DriveTable& machine);

// Running, disabled, failed (the last run did not complete), missed (a due
// time passed well before `now` without a run after it), else enabled.
[[nodiscard]] RowLook LookOf(const HistoryRow& row, const SYSTEMTIME& now);

// The six column texts in column order.
[[nodiscard]] std::array<std::wstring, kHistoryColumnCount> RowTexts(const HistoryRow& row, const SYSTEMTIME& now,
                                                                    const engine::DriveTable& machine,
                                                                    const HistoryTextOptions& options);

// True when `a` goes before `b` in the list sorted by `column`; equal values
// fall back to the names, in the same direction.
[[nodiscard]] bool RowBefore(const HistoryRow& a, const HistoryRow& b, HistoryColumn column, bool ascending);

// The ids of rows that a refresh removes: those not among `listed` (case
// ignored). With nothing listed, every row goes.
[[nodiscard]] std::vector<std::wstring> RowsToRemove(const std::vector<std::wstring>& shown,
                                                     const std::vector<ScheduleNode>& listed);

// The home page's warning: the enabled schedule whose last good backup lies
// furthest behind what its schedule promises ("Your photos were last saved 9
// days ago"); nullopt when every schedule kept its promise.
[[nodiscard]] std::optional<std::wstring> OverdueNotice(const std::vector<HistoryRow>& rows,
                                                        const SYSTEMTIME& now);

}  // namespace schedule
