/*
 * Creates and edits entries in the shared schedule file. Each function does one ScheduleFile load,
 * change and save, so the schedule mutex is held from Load until Save or destruction.
 */
#include "schedule/schedule_entry.h"

#include "platform/guid.h"
#include "platform/text.h"
#include "schedule/schedule_file.h"

namespace schedule {
namespace {

// Copies only the three fields the editor offers. The id, project file, enabled flag, last run and
// last result stay as they were.
void ApplyChoice(const ScheduleChoice& choice, ScheduleNode& node) {
    node.scheduleType = choice.scheduleType;
    node.startTime = choice.startTime;
    node.weekDay = choice.weekDay;
}

}  // namespace

bool AddScheduleEntry(const ScheduleChoice& choice, const std::wstring& projectFile) {
    // The id is made first, so a GUID failure returns before the schedule file is locked.
    const std::optional<GUID> id = platform::NewGuid();
    if (!id) return false;
    ScheduleNode node = ClearedScheduleNode();
    ApplyChoice(choice, node);
    node.enabled = 1;
    // If either text copy fails, the function returns false before the schedule file is opened.
    if (!platform::CopyToFixed(node.nodeId, kNodeIdCapacity, platform::GuidToText(*id)) ||
        !platform::CopyToFixed(node.projectFile, kProjectFileCapacity, projectFile))
        return false;
    ScheduleFile file;
    // Short-circuit order: Save runs only after Load and AddOrReplace succeed. On any failure, the
    // ScheduleFile destructor releases the lock.
    return file.Load() && file.AddOrReplace(node) && file.Save();
}

bool ChangeScheduleEntry(std::wstring_view nodeId, const ScheduleChoice& choice) {
    ScheduleFile file;
    if (!file.Load()) return false;
    // GetById searches only entries whose project file exists, so an entry whose project is gone
    // gives false here.
    std::optional<ScheduleNode> node = file.GetById(nodeId);
    if (!node) return false;
    ApplyChoice(choice, *node);
    return file.AddOrReplace(*node) && file.Save();
}

}  // namespace schedule
