#pragma once
// Finishing a backup set (marker file, category file, quick-restore tool with
// its autorun file), starting the restore tool for a listed set, and the two
// marks of what was backed up: the set marker and the archive attribute.
//
// Threads: MarkAndEquipSet and MarkSourceBackedUp run on the run's worker
// thread (MarkSourcesBackedUp also on threads of its own, which it waits
// for); LaunchRestoreTool on the user-interface thread; IsArchivedAlready on
// the scan's thread.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/catalogue/catalogue.h"

namespace engine {

// Writes the set marker, copies the category file (when given) as the set's
// category file, and copies the restore media, each as the settings allow.
// False when one of them could not be written completely (a full or failing
// destination): such a set is not finished. Files missing from the program
// folder and the optional runtime libraries do not count.
[[nodiscard]] bool MarkAndEquipSet(const std::wstring& categoryFile, const std::wstring& setFolder);

// Copies the quick-restore tool, its libraries and the autorun file from the
// program folder into the set, when the tool is installed. False as above.
[[nodiscard]] bool CopyRestoreMedia(const std::wstring& setFolder);

// What the finish step and the catalogue add to a set, in bytes, as the
// settings stand: counted in the free-space check with the files.
[[nodiscard]] uint64_t FinishingBytes(const std::wstring& categoryFile);

// Starts the quick-restore tool for a set, with the set's catalogue: the copy
// inside the set first, else the one in the program folder. Does not wait.
[[nodiscard]] bool LaunchRestoreTool(const BackupSetRecord& record);

// True when the file's archive attribute is clear (it was saved and has not
// changed since); false also when the attributes cannot be read.
[[nodiscard]] bool IsArchivedAlready(const std::wstring& path);

// A source file a run saved, with the last-write and change times of the
// data it saved.
struct SavedSource {
    std::wstring path;
    FILETIME lastWrite{};
    FILETIME changeTime{};
};

// Clears the archive attribute of a saved source file, keeping the others,
// when the file is unchanged since it was saved. A file written after its
// copy was made keeps the attribute, so that the next incremental run saves
// the newer content. True when the clearing was written.
bool MarkSourceBackedUp(const SavedSource& file);
// MarkSourceBackedUp for each file, spread over a few threads: each file
// costs a round of opening and closing that overlaps well between files.
void MarkSourcesBackedUp(const std::vector<SavedSource>& files);

// How many files are cleared one by one and read back to learn whether
// clearing takes effect.
inline constexpr size_t kClearingSamples = 3;

struct ArchiveClearing {
    std::optional<bool> works;  // nullopt: no file needed clearing
    // The files cleared to find out that were unchanged since they were
    // saved, by index, with their change time after the attempt (which may
    // have moved it even where the attribute stayed).
    std::vector<std::pair<size_t, FILETIME>> changeTimes;
};
// After a completed run: clears the first few files one at a time and reads
// each back. When one took effect, the rest are cleared (MarkSourcesBackedUp);
// otherwise they are left alone, since a clearing that does not take effect
// may still move their change times, which the next run compares.
[[nodiscard]] ArchiveClearing ClearArchiveMarks(const std::vector<SavedSource>& files);

}  // namespace engine
