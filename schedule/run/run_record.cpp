/*
 * Finds or updates the schedule entries of one project, matching the file name without case, and
 * derives each entry's report path beside the schedule file. RecordRunResult changes copies of the
 * matching entries, stores each with AddOrReplace and saves once.
 */
#include "schedule/run/run_record.h"

#include "platform/path.h"
#include "platform/text.h"
#include "schedule/schedule_file.h"

namespace schedule {

std::wstring RunReportPath(std::wstring_view nodeId) {
    // For a schedule file in folder F and id N, the path is F joined with "N.txt".
    return platform::JoinPath(platform::FolderOf(ScheduleFilePath()), std::wstring(nodeId) + L".txt");
}

std::vector<std::wstring> EntriesOfProject(const std::wstring& projectFile) {
    std::vector<std::wstring> ids;
    ScheduleFile file;
    if (!file.Load()) return ids;
    for (const ScheduleNode& node : file.AllEntries())
        if (platform::EqualsNoCase(node.projectFile, projectFile)) ids.emplace_back(node.nodeId);
    return ids;
}

std::vector<std::wstring> RecordRunResult(const std::wstring& projectFile, const SYSTEMTIME& lastRunTime,
                                          int32_t lastResult) {
    std::vector<std::wstring> ids;
    ScheduleFile file;
    if (!file.Load()) return ids;
    for (ScheduleNode node : file.AllEntries()) {
        if (!platform::EqualsNoCase(node.projectFile, projectFile)) continue;
        node.lastRunTime = lastRunTime;
        node.lastResult = lastResult;
        if (file.AddOrReplace(node)) ids.emplace_back(node.nodeId);
    }
    // A failed save returns no ids, even though entries were changed in memory.
    if (ids.empty() || !file.Save()) return {};
    return ids;
}

}  // namespace schedule
