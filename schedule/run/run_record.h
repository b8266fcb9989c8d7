#pragma once
// What a scheduled run leaves for the history page: its report, beside the
// schedule file as "<nodeId>.txt", and the time and result of the last run in
// the project's schedule entries.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace schedule {

// The folder of the schedule file, the entry's id, ".txt".
[[nodiscard]] std::wstring RunReportPath(std::wstring_view nodeId);

// The ids of the entries that run `projectFile` (case ignored), also when the
// file is gone: a scheduled start of a deleted project is recorded as failed.
[[nodiscard]] std::vector<std::wstring> EntriesOfProject(const std::wstring& projectFile);

// Records `lastRunTime` (local time) and `lastResult` in every entry
// that runs `projectFile`, in one read-change-write under the schedule mutex.
// The ids of the entries changed; empty when none runs the project or the
// file cannot be loaded or written.
std::vector<std::wstring> RecordRunResult(const std::wstring& projectFile, const SYSTEMTIME& lastRunTime,
                                          int32_t lastResult);

}  // namespace schedule
