/*
 * Builds the backup-set list from the local catalogue copies and carries out the list's actions on
 * them. A readable catalogue that has a GUID becomes a row that is followed to its disk's current
 * drive letter and checked for presence. Any other file becomes a damaged row that keeps only its
 * path. Relinking and importing both write a local copy through ImportCatalogue and then recompute
 * presence.
 */
#include "engine/backup_sets.h"

#include <algorithm>

#include "engine/catalogue/set_location.h"
#include "engine/report.h"
#include "engine/restore_media.h"
#include "platform/handle.h"
#include "platform/path.h"

namespace engine {
namespace {

ListedSet Listed(BackupSetRecord record, const DriveTable& connected) {
    ListedSet set;
    // The drive letter is followed first, so presence is checked at the place where the disk is
    // now.
    FollowDriveLetter(record, connected);
    set.present = IsSetPresent(record);
    set.record = std::move(record);
    return set;
}

// A damaged row keeps only its catalogue path, which RemoveFromList deletes and RelinkSet writes
// over.
ListedSet Damaged(const std::wstring& path) {
    ListedSet set;
    set.record.localCatalogue = path;
    set.damaged = true;
    return set;
}

}  // namespace

std::vector<ListedSet> ListBackupSets(const DriveTable& connected) {
    std::vector<ListedSet> sets;
    const std::wstring folder = LocalCatalogueFolder();
    WIN32_FIND_DATAW found;
    const platform::UniqueFindHandle find{
        FindFirstFileW(platform::JoinPath(folder, std::wstring(L"*") + kCatalogueExtension).c_str(), &found)};
    if (find) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring path = platform::JoinPath(folder, found.cFileName);
            std::optional<BackupSetRecord> record = ReadCatalogue(path);
            // A catalogue that parses but names no set (empty GUID) is also listed as damaged, so
            // the user can remove or relink it.
            if (!record || record->guid.empty()) {
                sets.push_back(Damaged(path));
                continue;
            }
            record->localCatalogue = path;
            sets.push_back(Listed(std::move(*record), connected));
        } while (FindNextFileW(find.get(), &found));
    }
    // Rows that are not damaged come first, with the larger backupTime first. Damaged rows all
    // hold a default record, so the stable sort keeps them in search order.
    std::stable_sort(sets.begin(), sets.end(), [](const ListedSet& a, const ListedSet& b) {
        if (a.damaged != b.damaged) return b.damaged;
        return a.record.backupTime > b.record.backupTime;
    });
    return sets;
}

std::vector<ListedSet> ListBackupSets() {
    return ListBackupSets(LookUpDriveTable());
}

std::wstring ListedName(const ListedSet& set) {
    return set.damaged ? platform::FileNameOf(set.record.localCatalogue) : set.record.projectName;
}

bool RemoveFromList(const ListedSet& set) {
    const std::wstring& local = set.record.localCatalogue;
    return !local.empty() && DeleteFileW(local.c_str());
}

LinkResult RelinkSet(ListedSet& set, const std::wstring& chosenPath) {
    const std::optional<BackupSetRecord> chosen = ReadCatalogue(chosenPath);
    if (!chosen || chosen->guid.empty()) return LinkResult::Unreadable;
    // A damaged row has no set to compare with, so any readable catalogue is accepted for it.
    if (!set.damaged && !IsSameSet(*chosen, set.record)) return LinkResult::OtherSet;
    // Passing the row's local path makes ImportCatalogue write over that file instead of claiming
    // a new name.
    std::optional<BackupSetRecord> linked = ImportCatalogue(chosenPath, set.record.localCatalogue);
    if (!linked) return LinkResult::NotWritten;
    linked->sourceCatalogue = linked->localCatalogue;
    set.record = std::move(*linked);
    set.damaged = false;
    set.present = IsSetPresent(set.record);
    return LinkResult::Linked;
}

LinkResult ImportSet(std::vector<ListedSet>& sets, const std::wstring& chosenPath, int& row) {
    row = -1;
    const std::optional<BackupSetRecord> chosen = ReadCatalogue(chosenPath);
    if (!chosen || chosen->guid.empty()) return LinkResult::Unreadable;
    // Damaged rows are never matched, so importing a set whose only row is damaged adds a new row.
    const auto same = std::find_if(sets.begin(), sets.end(), [&](const ListedSet& set) {
        return !set.damaged && IsSameSet(set.record, *chosen);
    });
    if (same != sets.end()) {
        row = static_cast<int>(same - sets.begin());
        return same->present ? LinkResult::AlreadyThere : RelinkSet(*same, chosenPath);
    }
    std::optional<BackupSetRecord> imported = ImportCatalogue(chosenPath);
    if (!imported) return LinkResult::NotWritten;
    ListedSet set;
    set.present = IsSetPresent(*imported);
    set.record = std::move(*imported);
    sets.push_back(std::move(set));
    row = static_cast<int>(sets.size()) - 1;
    return LinkResult::Added;
}

RestoreStart StartRestore(const BackupSetRecord& record) {
    if (LaunchRestoreTool(record)) return RestoreStart::ToolStarted;
    return WriteRestoreNote(record, true) ? RestoreStart::NoteShown : RestoreStart::Failed;
}

}  // namespace engine
