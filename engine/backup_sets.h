#pragma once
// The list of every backup set made on this computer, from the local
// catalogue copies, and what the user does with a listed set: remove it from
// the list, point it at the place it moved to, import a set's catalogue from
// elsewhere, restore it. Plain logic: the backup set list dialog shows it.
//
// Threads: the user-interface thread (nothing is locked). Listing only reads
// drives: sets are followed to their disk's current drive letter with the
// read-only lookup of engine/drives.
#include <string>
#include <vector>

#include "engine/catalogue/catalogue.h"
#include "engine/drives/drive_identity.h"

namespace engine {

struct ListedSet {
    // The set, its folder and catalogue at the drive letter its disk has now.
    // A damaged catalogue holds only `localCatalogue` here.
    BackupSetRecord record;
    // The set's own catalogue is there, reads and belongs to this set.
    bool present = false;
    // The local catalogue copy does not read (or names no set); listed by its
    // file name so that the user sees it and can remove or relink it.
    bool damaged = false;
};

// Every local catalogue, newest set first, damaged catalogues last.
// `connected` is the table of the drives connected now (LookUpDriveTable).
[[nodiscard]] std::vector<ListedSet> ListBackupSets(const DriveTable& connected);
[[nodiscard]] std::vector<ListedSet> ListBackupSets();

// The name a row shows: the set's name, or the file name of a damaged catalogue.
[[nodiscard]] std::wstring ListedName(const ListedSet& set);

// Removes the set's local catalogue copy, so the set leaves the list; the set's
// own folder and files are not touched. False when the copy stays.
[[nodiscard]] bool RemoveFromList(const ListedSet& set);

enum class LinkResult {
    Linked,        // the set now lives where the chosen catalogue is
    Unreadable,    // the chosen file is not a catalogue
    OtherSet,      // the chosen catalogue belongs to another set
    NotWritten,    // the local catalogue copy could not be written
    AlreadyThere,  // import: the set is listed and present already
    Added,         // import: a new set joined the list
};

// Points a listed set at the catalogue the user found (`chosenPath`): the set
// now lives in that file's folder. The catalogue must be the same set's; a
// damaged row takes whichever catalogue is chosen. The local copy is written
// over, and `set` is updated.
[[nodiscard]] LinkResult RelinkSet(ListedSet& set, const std::wstring& chosenPath);

// Imports a set's catalogue from elsewhere into `sets`: a listed set that is
// the same set is relinked when absent, or just found when present; another
// set gets a new local copy and a row of its own (at the end). `row` is the
// index of the set's row afterwards (-1 when none).
[[nodiscard]] LinkResult ImportSet(std::vector<ListedSet>& sets, const std::wstring& chosenPath, int& row);

enum class RestoreStart {
    ToolStarted,  // the set's quick-restore tool (else the program's) runs
    NoteShown,    // no tool could start: "Restore.txt" tells where the set is
    Failed,       // neither
};

// Starts the restore of a present set: its own quick-restore tool, else the
// one of the program folder; when none starts, writes and opens the restore note.
RestoreStart StartRestore(const BackupSetRecord& record);

}  // namespace engine
