/*
 * Opens a backup set from its catalogue and looks for a catalogue in a folder. OpenSet makes the
 * path full and searches by disk identity when nothing is there. It then takes the set folder from
 * where the catalogue lies and fills the name, comment and time from the catalogue record.
 * FindCatalogueIn picks the newest catalogue file in one folder.
 */
#include "rewind/opened_set.h"

#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_location.h"
#include "platform/filetime.h"
#include "platform/full_path.h"
#include "platform/handle.h"
#include "platform/path.h"

namespace quickrestore {

OpenProblem OpenSet(const std::wstring& cataloguePath, OpenedSet& set) {
    // The set is cleared first, so a failed open leaves no fields from an earlier set.
    set = {};
    set.catalogue = platform::FullPathOf(cataloguePath);
    // A set whose disk came back under another drive letter is found by the
    // disk's identity, only reading the drives.
    if (!set.catalogue.empty() && !platform::FileExists(set.catalogue))
        set.catalogue =
            engine::FindCatalogueOnOtherLetter(set.catalogue, engine::LookUpDriveTable()).value_or(set.catalogue);
    // An empty path here means FullPathOf gave nothing, which counts as no such file.
    if (set.catalogue.empty() || !platform::FileExists(set.catalogue)) return OpenProblem::NoSuchFile;
    // The set is where its catalogue is now, whatever folder the catalogue names.
    set.folder = platform::FolderOf(set.catalogue);
    const std::optional<engine::BackupSetRecord> record = engine::ReadCatalogue(set.catalogue);
    if (!record) return OpenProblem::UnreadableCatalogue;
    // Without a project name, the set is named after its folder: "E:\Sets\Monday" gives "Monday".
    set.name = record->projectName.empty() ? platform::FileNameOf(set.folder) : record->projectName;
    set.comment = record->comment;
    set.backupTime = platform::FromTicks(static_cast<uint64_t>(record->backupTime));
    return OpenProblem::None;
}

std::optional<std::wstring> FindCatalogueIn(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const std::wstring pattern = platform::ExtendedLengthPath(platform::JoinPath(folder, L"*.DOZ"));
    platform::UniqueFindHandle find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return std::nullopt;
    std::optional<std::wstring> newest;
    FILETIME newestTime{};
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Folders that match the pattern are passed over; the latest write time wins, and a tie
        // keeps the file found first.
        if (!newest || CompareFileTime(&data.ftLastWriteTime, &newestTime) > 0) {
            newest = platform::JoinPath(folder, data.cFileName);
            newestTime = data.ftLastWriteTime;
        }
    } while (FindNextFileW(find.get(), &data));
    return newest;
}

}  // namespace quickrestore
