#pragma once
// The schedule file that every program of the family shares: one "Schedule"
// element per entry under the root "BackupSchedule", each holding the entry's
// text form in the attribute "ScheduleNodeInfor"; UTF-16 through libxml2.
//
// A `ScheduleFile` lives for one operation on the UI thread: open, load,
// change, save, destroy. Load takes the shared schedule mutex and the object
// keeps it until Save has written the file (or until it is destroyed), so a
// read-change-write of one program never interleaves with another's and no
// change is lost.
#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/named_objects.h"
#include "schedule/schedule_node.h"
#include "platform/xml/xml_file.h"

namespace schedule {

inline constexpr wchar_t kScheduleMutexName[] = L"{1533E6FB-4D9B-48d7-8342-85209E8C9724}";

// The Application Data folder's maker folder, "Backup Schedule\BackupSchedule.xml"
// (the per-user data folder without its product and version levels); the
// folder is created.
[[nodiscard]] std::wstring ScheduleFilePath();

class ScheduleFile {
public:
    // Creates or opens the schedule mutex.
    ScheduleFile();
    ScheduleFile(const ScheduleFile&) = delete;
    ScheduleFile& operator=(const ScheduleFile&) = delete;
    ~ScheduleFile();

    // Locks the file for this object and reads it; a missing or unreadable
    // file gives an empty schedule. False when the lock cannot be taken.
    [[nodiscard]] bool Load();

    // The entries in file order whose project file exists; entries whose
    // project is gone stay in the file but are not listed.
    [[nodiscard]] std::vector<ScheduleNode> Enumerate() const;
    // Every entry in file order, those whose project file is gone too.
    [[nodiscard]] std::vector<ScheduleNode> AllEntries() const;
    // The first listed entry with this id (case ignored).
    [[nodiscard]] std::optional<ScheduleNode> GetById(std::wstring_view id) const;

    // Replaces the entry with the same id, or adds it; either way the entry
    // becomes the last one. False when nothing is loaded.
    bool AddOrReplace(const ScheduleNode& node);
    // Removes the first entry with this id (case ignored), whether or not its
    // project file exists; nothing when there is none.
    void Remove(std::wstring_view id);

    // Writes the file atomically, tells the other programs that the schedule
    // changed, and releases the lock. False when nothing is loaded, the lock
    // cannot be taken or the file cannot be written.
    [[nodiscard]] bool Save();

private:
    bool Lock();
    void Unlock();
    xmlNode* FindEntry(std::wstring_view id) const;

    platform::NamedMutex mutex_;
    bool locked_ = false;
    platform::xml::Document document_;
    xmlNode* root_ = nullptr;
};

}  // namespace schedule
