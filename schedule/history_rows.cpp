/*
 * Builds the scheduled-projects history list. ReadScheduleListing pairs each schedule entry with
 * its project record, its next run and the project file's creation time in a HistoryRow. The
 * column texts, LookOf's picture, RowBefore's sort order, RowsToRemove and OverdueNotice are all
 * derived from those rows. MissedDue and OverdueNotice share one timing rule: a due time counts
 * only after kMissedAfter has passed, and only if it is not earlier than the project file's
 * creation. Times are compared as ticks, with 0 for a time that is not a valid date.
 */
#include "schedule/history_rows.h"

#include <algorithm>

#include "config/package_strings.h"
#include "platform/filetime.h"
#include "platform/text.h"
#include "project/project_document.h"
#include "schedule/schedule_file.h"

namespace schedule {
namespace {

// Strings of the resource package.
constexpr int kOnceName = 25, kDailyName = 23, kWeeklyName = 24, kMonthlyName = 152;
// ScheduleDescription reads the weekday names at kSundayName + day for day 0 to 6, so the seven
// names sit at consecutive ids, Sunday first.
constexpr int kEveryWeekday = 158, kOnMonthDay = 159, kSundayName = 26;
constexpr int kResultCompleted = 140, kResultNotCompleted = 141, kResultFailed = 142;
constexpr int kEnabledText = 144, kDisabledText = 145, kRunningText = 162;
constexpr int kOverdueDaysText = 1500, kNotRunAsScheduledText = 1501, kMissedText = 1502;

// A due time passed this long ago without a run counts as missed; the
// monitor starts a due run within moments.
constexpr uint64_t kMissedAfter = 15 * platform::kTicksPerMinute;
constexpr uint64_t kTicksPerDay = 86'400 * platform::kTicksPerSecond;

// 0 for a time that is not a valid date (an entry that never ran is all zero).
uint64_t Ticks(const SYSTEMTIME& time) {
    FILETIME result{};
    // A failed conversion gives 0, which sorts before every real time and is never at or after a
    // due time.
    return SystemTimeToFileTime(&time, &result) ? platform::ToTicks(result) : 0;
}

std::wstring TimeOfDay(const SYSTEMTIME& time) {
    return platform::FormatUserTime(time, TIME_NOSECONDS);
}

std::wstring TypeName(int32_t type) {
    switch (type) {
        case kOnce: return config::LoadPackageString(kOnceName);
        case kDaily: return config::LoadPackageString(kDailyName);
        case kWeekly: return config::LoadPackageString(kWeeklyName);
        case kMonthly: return config::LoadPackageString(kMonthlyName);
        default: return L"";
    }
}

std::wstring StatusText(const ScheduleNode& node) {
    return config::LoadPackageString(node.enabled ? kEnabledText : kDisabledText);
}

// Result 0 is completed and 1 is not completed; any other value reads as failed.
std::wstring ResultWord(int32_t result) {
    return config::LoadPackageString(result == 0   ? kResultCompleted
                                     : result == 1 ? kResultNotCompleted
                                                   : kResultFailed);
}

// The last run that made its set; 0 when the last run did not complete or
// there was none.
uint64_t LastGoodRun(const ScheduleNode& node) {
    // Only result 1 is dropped; a run with result 0 or any other value keeps its time.
    return node.lastResult == 1 ? 0 : Ticks(node.lastRunTime);
}

// The due time a run should have followed, when it lies well before `now`,
// after the project was made and after the last run.
std::optional<SYSTEMTIME> MissedDue(const HistoryRow& row, const SYSTEMTIME& now) {
    if (!row.node.enabled) return std::nullopt;
    const std::optional<SYSTEMTIME> due = LastDueTime(row.node, now);
    if (!due) return std::nullopt;
    const uint64_t dueAt = Ticks(*due);
    // For example, with a due time of 09:00, at 09:10 the sum reaches 09:15 and the run is not yet
    // missed; at 09:20 it is. A createdAt of 0 never excludes a due time.
    if (dueAt + kMissedAfter > Ticks(now) || dueAt < row.createdAt) return std::nullopt;
    // Any run at or after the due time clears it, whatever its result; OverdueNotice instead
    // counts only LastGoodRun.
    if (Ticks(row.node.lastRunTime) >= dueAt) return std::nullopt;
    return due;
}

// When the project file was made (local ticks); 0 when unknown.
uint64_t CreationTicks(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    FILETIME local{};
    FileTimeToLocalFileTime(&data.ftCreationTime, &local);
    return platform::ToTicks(local);
}

int CompareText(const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                           static_cast<int>(b.size()), TRUE);
    return order == CSTR_LESS_THAN ? -1 : order == CSTR_GREATER_THAN ? 1 : 0;
}

int CompareNumber(uint64_t a, uint64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int Compare(const HistoryRow& a, const HistoryRow& b, HistoryColumn column) {
    switch (column) {
        case HistoryColumn::NextRun: return CompareNumber(Ticks(a.nextRun), Ticks(b.nextRun));
        case HistoryColumn::ScheduledTime: return CompareText(ScheduleDescription(a.node), ScheduleDescription(b.node));
        case HistoryColumn::ExecutionStatus:
            return CompareNumber(Ticks(a.node.lastRunTime), Ticks(b.node.lastRunTime));
        case HistoryColumn::Status: return CompareText(StatusText(a.node), StatusText(b.node));
        case HistoryColumn::TargetPath: return CompareText(a.record.destPath, b.record.destPath);
        default: return 0;
    }
}

}  // namespace

std::optional<ScheduleListing> ReadScheduleListing(const SYSTEMTIME& now) {
    ScheduleListing listing;
    {
        ScheduleFile file;
        // The ScheduleFile lives only in this block, so it is destroyed before any project file is
        // read.
        if (!file.Load()) return std::nullopt;
        listing.entries = file.Enumerate();
    }
    for (const ScheduleNode& entry : listing.entries) {
        HistoryRow row;
        // An entry whose project cannot be read stays in entries but gets no row, so RowsToRemove,
        // when given entries, keeps its id.
        if (!project::ProjectDocumentReader::Read(entry.projectFile, row.record)) continue;
        row.projectFile = entry.projectFile;
        row.node = entry;
        row.nextRun = NextRun(entry, now);
        row.createdAt = CreationTicks(entry.projectFile);
        listing.rows.push_back(std::move(row));
    }
    return listing;
}

std::wstring FormatRunTime(const SYSTEMTIME& time) {
    // A time that is not a valid date gives an empty text, which ExecutionStatusText shows as "-".
    if (!Ticks(time)) return L"";
    return platform::FillFormat(L"%s %s", {platform::FormatUserDate(time), TimeOfDay(time)});
}

std::wstring ScheduleDescription(const ScheduleNode& node) {
    std::wstring when;
    switch (node.scheduleType) {
        case kOnce: when = FormatRunTime(node.startTime); break;
        case kDaily: when = TimeOfDay(node.startTime); break;
        case kWeekly: {
            // The clamp keeps the string id within kSundayName to kSundayName + 6 even for a bad
            // weekDay.
            const int day = std::clamp(node.weekDay, 0, 6);
            when = platform::FillFormat(config::LoadPackageString(kEveryWeekday),
                                        {config::LoadPackageString(kSundayName + day)}) +
                   L" " + TimeOfDay(node.startTime);
            break;
        }
        case kMonthly:
            when = platform::FillFormat(config::LoadPackageString(kOnMonthDay),
                                        {std::to_wstring(node.startTime.wDay)}) +
                   L" " + TimeOfDay(node.startTime);
            break;
        default: break;
    }
    // An unknown type leaves both the type name and the time empty, giving just ", ".
    return platform::FillFormat(L"%s, %s", {TypeName(node.scheduleType), when});
}

std::wstring ExecutionStatusText(const HistoryRow& row, const SYSTEMTIME& now, const HistoryTextOptions& options) {
    // The checks run in priority order: running beats missed, and missed beats the last-run text.
    if (row.running) return config::LoadPackageString(kRunningText);
    if (const std::optional<SYSTEMTIME> due = MissedDue(row, now))
        return platform::FillFormat(config::LoadPackageString(kMissedText), {FormatRunTime(*due)});
    const std::wstring when = FormatRunTime(row.node.lastRunTime);
    if (when.empty()) return L"-";
    if (!options.showLastResult) return when;
    // For example, result 2 with the default format gives the date and time followed by " (" plus
    // the failed word plus ")".
    return when + platform::FillFormat(options.lastResultFormat, {ResultWord(row.node.lastResult)});
}

std::wstring CorrectedDestination(const project::ProjectRecord& record, const engine::DriveTable& machine) {
    std::wstring path = record.destPath;
    // A destType of 0 keeps the stored path as it is.
    if (record.destType == 0) return path;
    const std::optional<int> index = engine::DriveIndexOf(path, false);
    if (!index) return path;
    // The drive index of the path selects the identity the project stored; its position in machine
    // becomes the new letter, so 3 gives 'D'. A drive not found, or a position of 26 or more,
    // keeps the old letter.
    const std::optional<int> now = engine::FindIdentityInTable(machine, record.driveTable[*index]);
    if (now && *now < 26) path[0] = static_cast<wchar_t>(L'A' + *now);
    return path;
}

RowLook LookOf(const HistoryRow& row, const SYSTEMTIME& now) {
    if (row.running) return RowLook::Running;
    if (!row.node.enabled) return RowLook::Disabled;
    if (MissedDue(row, now)) return RowLook::Missed;
    // Both result 1 and result 2 give Failed, but only when the last run time is a valid date.
    if (Ticks(row.node.lastRunTime) && row.node.lastResult != 0) return RowLook::Failed;
    return RowLook::Enabled;
}

std::array<std::wstring, kHistoryColumnCount> RowTexts(const HistoryRow& row, const SYSTEMTIME& now,
                                                       const engine::DriveTable& machine,
                                                       const HistoryTextOptions& options) {
    return {row.record.projectName, FormatRunTime(row.nextRun), ScheduleDescription(row.node),
            ExecutionStatusText(row, now, options), StatusText(row.node), CorrectedDestination(row.record, machine)};
}

bool RowBefore(const HistoryRow& a, const HistoryRow& b, HistoryColumn column, bool ascending) {
    int order = Compare(a, b, column);
    // Ties fall back to the project name and follow the same direction, so equal rows return false
    // both ways.
    if (order == 0) order = CompareText(a.record.projectName, b.record.projectName);
    return ascending ? order < 0 : order > 0;
}

std::vector<std::wstring> RowsToRemove(const std::vector<std::wstring>& shown, const std::vector<ScheduleNode>& listed) {
    std::vector<std::wstring> gone;
    for (const std::wstring& id : shown) {
        const bool kept = std::any_of(listed.begin(), listed.end(),
                                      [&](const ScheduleNode& node) { return platform::EqualsNoCase(id, node.nodeId); });
        if (!kept) gone.push_back(id);
    }
    return gone;
}

std::optional<std::wstring> OverdueNotice(const std::vector<HistoryRow>& rows, const SYSTEMTIME& now) {
    const HistoryRow* worst = nullptr;
    for (const HistoryRow& row : rows) {
        if (!row.node.enabled || row.running) continue;
        const std::optional<SYSTEMTIME> due = LastDueTime(row.node, now);
        if (!due) continue;
        const uint64_t dueAt = Ticks(*due);
        if (dueAt + kMissedAfter > Ticks(now) || dueAt < row.createdAt) continue;
        // A run that did not complete does not count here, so a row can be overdue even though
        // MissedDue sees a run after its due time.
        if (LastGoodRun(row.node) >= dueAt) continue;
        // The strict < picks the smallest last good run and keeps the first row on a tie; a row
        // with no good run (0) beats any row that has one.
        if (!worst || LastGoodRun(row.node) < LastGoodRun(worst->node)) worst = &row;
    }
    if (!worst) return std::nullopt;
    const uint64_t good = LastGoodRun(worst->node);
    // Whole days are counted, so 9.5 days gives 9. With no good run, days is 0, which falls to the
    // "not run as scheduled" text like any gap under 2 days.
    const uint64_t days = good ? (Ticks(now) - good) / kTicksPerDay : 0;
    if (days < 2) {
        return platform::FillFormat(config::LoadPackageString(kNotRunAsScheduledText), {worst->record.projectName});
    }
    return platform::FillFormat(config::LoadPackageString(kOverdueDaysText),
                                {worst->record.projectName, std::to_wstring(days)});
}

}  // namespace schedule
