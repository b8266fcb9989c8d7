/*
 * Tests the list of backup sets built from the local catalogue copies. Listing finds a disk that
 * changed letter by its identity, marks sets whose destination catalogue is gone or belongs to
 * another set as not present, and puts unreadable catalogues last. Other tests cover removing a
 * set from the list, relinking a moved set, importing, and starting the restore tool kept in the
 * set. MakeSet makes every set with a real backup run, and EmptyList clears the local catalogue
 * folder so counts start from zero.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/backup_run.h"
#include "engine/backup_sets.h"
#include "engine/catalogue/set_layout.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/path.h"
#include "platform/text.h"

using namespace engine;
using enginetest::ScanOf;

namespace {

// A set of one small file named `name`, made by the backup road in `destination`.
BackupSetRecord MakeSet(const std::wstring& destination, const std::wstring& name) {
    // The source folder is removed on return. The set keeps its own copy of notes.txt.
    testkit::TempFolder source;
    testkit::WriteTree(source.path(), {{L"notes.txt", "notes of " + platform::ToUtf8(name)}});
    const selection::ScanResult scan = ScanOf({source / L"notes.txt"});
    BackupRequest request;
    request.files = &scan;
    request.destination = destination;
    request.setName = name;
    request.comment = L"comment of " + name;
    const BackupOutcome outcome = RunBackup(request, {});
    EXPECT_TRUE(outcome.completed() && outcome.catalogueStored) << platform::ToUtf8(name);
    return outcome.catalogue;
}

// Finds a row by ListedName and returns nullptr when none matches, so callers assert before
// dereferencing.
const ListedSet* Row(const std::vector<ListedSet>& sets, const std::wstring& name) {
    const auto found = std::find_if(sets.begin(), sets.end(), [&](const ListedSet& set) {
        return ListedName(set) == name;
    });
    return found == sets.end() ? nullptr : &*found;
}

// The program folder of the test, with an empty list of sets.
struct EmptyList : enginetest::ProgramFixture {
    // Runs after the base fixture has configured the program folder, so it empties that fixture's
    // catalogue folder.
    EmptyList() { testkit::DeleteTree(LocalCatalogueFolder()); }
};

std::wstring Letter(const std::wstring& path) {
    // Two characters, such as "R:", is the drive part of a local path.
    return path.substr(0, 2);
}

}  // namespace

TEST(BackupSets, ListsEverySetWhereItIsNowAndOnlyReadsDrives) {
    EmptyList program;
    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'F');
    (void)testkit::CleanTestDrive(L'R');
    // Made on E: before the disk contents move to F:, so listing must follow the disk identity to
    // the new letter.
    const BackupSetRecord moved = MakeSet(L"E:\\Sets", L"Moved disk");
    // The disk that was E: comes back as F:; E: is now a disk without identity.
    testkit::MoveDriveContents(L'E', L'F');
    (void)MakeSet(L"R:\\Sets", L"Here");
    const BackupSetRecord gone = MakeSet(L"R:\\Sets", L"Gone");
    // Deleting the set folder removes its destination catalogue, so the set is listed but not
    // present.
    testkit::DeleteTree(platform::FolderOf(gone.destDozFile));
    // A set whose catalogue names no identity for its drive keeps its letter.
    BackupSetRecord unknown = MakeSet(L"R:\\Sets", L"No identity");
    // Clearing the drive table and rewriting the local copy leaves listing no identity to follow,
    // so it keeps R:.
    unknown.driveTable = {};
    ASSERT_TRUE(WriteCatalogue(unknown, unknown.localCatalogue));
    // A set whose own catalogue now belongs to another set is not present.
    const BackupSetRecord replaced = MakeSet(L"R:\\Sets", L"Replaced");
    BackupSetRecord other = replaced;
    // A copy with an empty guid written over the destination catalogue no longer matches the local
    // copy, so the set counts as not present.
    other.guid.clear();
    ASSERT_TRUE(WriteCatalogue(other, replaced.destDozFile));
    // Content that is not a whole catalogue, in the local folder, which listing must show as a
    // damaged row.
    testkit::WriteFileBytes(platform::JoinPath(LocalCatalogueFolder(), L"990101000000.DOZ"), "<BACKUPSET><BACK");
    (void)testkit::CleanTestDrive(L'E');

    const std::vector<ListedSet> sets = ListBackupSets();
    // Six rows: the five sets made here plus the damaged file.
    ASSERT_EQ(sets.size(), 6u);
    struct Expected {
        const wchar_t* name;
        const wchar_t* letter;
        bool present;
    };
    for (const Expected& row : {Expected{L"Moved disk", L"F:", true}, Expected{L"Here", L"R:", true},
                                Expected{L"Gone", L"R:", false}, Expected{L"No identity", L"R:", true},
                                Expected{L"Replaced", L"R:", false}}) {
        SCOPED_TRACE(platform::ToUtf8(row.name));
        const ListedSet* set = Row(sets, row.name);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(Letter(set->record.saveTo), row.letter);
        EXPECT_EQ(Letter(set->record.destDozFile), row.letter);
        EXPECT_EQ(set->present, row.present);
        EXPECT_FALSE(set->damaged);
    }
    // The moved set's catalogue folder is its original saveTo with the drive letter changed to F.
    EXPECT_EQ(platform::FolderOf(Row(sets, L"Moved disk")->record.destDozFile),
              platform::WithoutTrailingBackslash(L"F" + moved.saveTo.substr(1)));
    EXPECT_TRUE(sets.back().damaged) << "a damaged catalogue is listed last, by its file name";
    EXPECT_EQ(ListedName(sets.back()), L"990101000000.DOZ");
    // E: was cleaned again just before listing, so an identity file there could only have come
    // from listing.
    EXPECT_FALSE(platform::FileExists(L"E:\\VelDeviceInfo")) << "listing never writes an identity file";
}

TEST(BackupSets, RemovingLeavesTheSetRelinkingFollowsAMovedSetImportingAddsOne) {
    EmptyList program;
    const std::wstring r = testkit::CleanTestDrive(L'R');
    const BackupSetRecord first = MakeSet(L"R:\\Sets", L"Photos");
    // A second set with the same name gets its own guid, and later serves as the wrong set for a
    // relink.
    const BackupSetRecord second = MakeSet(L"R:\\Sets", L"Photos");  // the same project's next set
    const BackupSetRecord letters = MakeSet(L"R:\\Sets", L"Letters");

    // Removing: only the local copy goes.
    std::vector<ListedSet> sets = ListBackupSets();
    ASSERT_EQ(sets.size(), 3u);
    const auto letterRow = std::find_if(sets.begin(), sets.end(), [](const ListedSet& s) {
        return s.record.projectName == L"Letters";
    });
    // Removing deletes only the local catalogue copy. The catalogue and folder at the destination
    // remain.
    ASSERT_TRUE(RemoveFromList(*letterRow));
    EXPECT_FALSE(platform::FileExists(letters.localCatalogue));
    EXPECT_TRUE(platform::FileExists(letters.destDozFile));
    EXPECT_TRUE(platform::FolderExists(letters.saveTo));
    sets = ListBackupSets();
    ASSERT_EQ(sets.size(), 2u);

    // The first set moves; it is absent until relinked to where it is now.
    const std::wstring movedFolder = r + L"Moved\\Photos";
    ASSERT_TRUE(platform::CreateFolderTree(r + L"Moved"));
    // Moves the whole set folder to R:\Moved\Photos, which leaves the listed destination catalogue
    // missing.
    ASSERT_TRUE(MoveFileW(platform::WithoutTrailingBackslash(first.saveTo).c_str(), movedFolder.c_str()));
    const std::wstring movedCatalogue = platform::JoinPath(movedFolder, platform::FileNameOf(first.destDozFile));
    sets = ListBackupSets();
    // The order of the rows is not relied on, so rows are told apart by guid.
    ListedSet& absent = sets[0].record.guid == first.guid ? sets[0] : sets[1];
    ListedSet& present = sets[0].record.guid == first.guid ? sets[1] : sets[0];
    EXPECT_FALSE(absent.present);
    // The other set of the same name is not this one; a file that is no catalogue is refused.
    EXPECT_EQ(RelinkSet(absent, second.destDozFile), LinkResult::OtherSet);
    EXPECT_EQ(RelinkSet(absent, platform::JoinPath(second.saveTo, kSetMarkerName)), LinkResult::Unreadable);
    EXPECT_FALSE(absent.present);
    // A good relink updates the row in place and rewrites the same local copy with the new
    // destDozFile, keeping the guid.
    EXPECT_EQ(RelinkSet(absent, movedCatalogue), LinkResult::Linked);
    EXPECT_TRUE(absent.present);
    EXPECT_EQ(absent.record.saveTo, platform::WithTrailingBackslash(movedFolder));
    EXPECT_EQ(absent.record.localCatalogue, first.localCatalogue);
    const std::optional<BackupSetRecord> local = ReadCatalogue(first.localCatalogue);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->destDozFile, movedCatalogue);
    EXPECT_EQ(local->guid, first.guid);

    // Importing: the present set is only found; a set from elsewhere is added.
    int row = -1;
    // A catalogue already on a present row is only found: row is set to that row's index and
    // nothing is added.
    EXPECT_EQ(ImportSet(sets, second.destDozFile, row), LinkResult::AlreadyThere);
    EXPECT_EQ(&sets[row], &present);
    // Letters was removed from the list earlier, so importing it appends row 2 and stores a local
    // copy. A fresh listing then shows three sets.
    EXPECT_EQ(ImportSet(sets, letters.destDozFile, row), LinkResult::Added);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(sets[2].present);
    EXPECT_EQ(ListBackupSets().size(), 3u);
    EXPECT_EQ(ImportSet(sets, platform::JoinPath(letters.saveTo, kSetMarkerName), row), LinkResult::Unreadable);
    // A failed import sets row to -1.
    EXPECT_EQ(row, -1);
}

TEST(BackupSets, AnAbsentSetImportedFromItsNewPlaceIsRelinkedAndADamagedRowTakesAnyCatalogue) {
    EmptyList program;
    const std::wstring r = testkit::CleanTestDrive(L'R');
    const BackupSetRecord set = MakeSet(L"R:\\Sets", L"Music");
    // Moving the folder to R:\Music leaves the listed set absent.
    ASSERT_TRUE(MoveFileW(platform::WithoutTrailingBackslash(set.saveTo).c_str(), (r + L"Music").c_str()));
    const std::wstring movedCatalogue = r + L"Music\\" + platform::FileNameOf(set.destDozFile);
    const std::wstring damaged = platform::JoinPath(LocalCatalogueFolder(), L"damaged.DOZ");
    testkit::WriteFileBytes(damaged, "not a catalogue");

    std::vector<ListedSet> sets = ListBackupSets();
    ASSERT_EQ(sets.size(), 2u);
    int row = -1;
    // Importing the moved catalogue of a set already listed relinks row 0 instead of adding a row.
    EXPECT_EQ(ImportSet(sets, movedCatalogue, row), LinkResult::Linked);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(sets[0].present);
    EXPECT_EQ(sets.size(), 2u) << "relinked, not added";

    // A damaged row accepts any readable catalogue. Its own local file, damaged.DOZ, is rewritten
    // and now reads back with the set's guid.
    EXPECT_EQ(RelinkSet(sets[1], movedCatalogue), LinkResult::Linked);
    EXPECT_FALSE(sets[1].damaged);
    EXPECT_EQ(ReadCatalogue(damaged).value_or(BackupSetRecord{}).guid, set.guid);
}

TEST(BackupSets, RestoreStartsTheSetsOwnTool) {
    EmptyList program;
    (void)testkit::CleanTestDrive(L'R');
    const BackupSetRecord set = MakeSet(L"R:\\Sets", L"Tools");
    testkit::TempFolder record;
    // The fake tool writes its path and command line into the folder this variable names.
    SetEnvironmentVariableW(L"LMR_LAUNCH_RECORD", record.path().c_str());
    // StartRestore is expected to start uRewind.exe from the set folder, so the fake tool is
    // copied there under that name.
    ASSERT_TRUE(CopyFileW(platform::JoinPath(platform::ModuleFolder(), L"fake_restore_tool.exe").c_str(),
                          platform::JoinPath(set.saveTo, L"uRewind.exe").c_str(), FALSE));
    EXPECT_EQ(StartRestore(set), RestoreStart::ToolStarted);
    std::wstring launched;
    // Polls up to 200 times at 50 ms, about 10 seconds. The tool renames its file into place, so
    // any read that succeeds sees the whole text.
    for (int attempt = 0; attempt < 200 && launched.empty(); ++attempt, Sleep(50)) {
        const std::string bytes = testkit::ReadFileBytes(record / L"launched.txt");
        // The file holds UTF-16, so its bytes are read back as wchar_t.
        launched.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }
    SetEnvironmentVariableW(L"LMR_LAUNCH_RECORD", nullptr);
    // The tool must receive the set's destination catalogue, quoted, after /F:.
    EXPECT_NE(launched.find(L"/F:\"" + set.destDozFile + L"\""), std::wstring::npos) << platform::ToUtf8(launched);
}
