/*
 * Tests the steps that finish a backup set and the texts written about it. A table of cases runs
 * MarkAndEquipSet with different install and product settings in a fixture program folder, then
 * reads the set's listing to see which marker, catalogue copy and restore-media files were added.
 * Other tests launch the restore tool and read back the record left by a copied helper executable,
 * clear archive marks through an in-memory attribute store, and build the report text with
 * numbered labels. The last ones check the UTF-16 report file and numbered destination markers.
 */
#include <gtest/gtest.h>

#include "engine/catalogue/set_layout.h"
#include "engine/destination_marker.h"
#include "engine/report.h"
#include "engine/restore_media.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "platform/text.h"

using namespace engine;

namespace {

// Lists the files under a folder by the relative paths ReadTree gives. Entries ending in a
// backslash are folders and are dropped, so an empty folder adds nothing. The tests compare the
// result with sorted lists, so they rely on ReadTree giving paths in that order.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const testkit::FileSpec& file : testkit::ReadTree(folder))
        if (file.path.back() != L'\\') names.push_back(file.path);
    return names;
}

// Restore-media files put into each fixture's program folder. Only RestoreAutorun.dat's content is
// checked, because its text must reappear as Autorun.inf in the set.
const std::vector<testkit::FileSpec> kRestoreMediaFiles = {
    {L"RestoreAutorun.dat", "[autorun]"},
    {L"uRewind.exe", "tool"},
    {L"unicows.dll", "u"},
    {L"RewindRes.dll", "r"},
    {L"msvcp60.dll", "m"},
};

}  // namespace

TEST(FinishSet, MarkerCategoryAndRestoreMediaBySwitch) {
    testkit::TempFolder sets;
    testkit::WriteFileBytes(sets / L"Quick.xml", "<categories/>");
    struct Case {
        const char* name;
        std::string install;
        std::string product;
        std::vector<std::wstring> expected;
        // Hidden and system bits expected on the marker file; they are checked only when a marker
        // exists.
        DWORD markerAttributes;
    };
    // Empty settings give the marker, the catalogue copy VelBackup.dav and all restore media. The
    // second case hides the marker and copies neither the catalogue nor the media. The third
    // writes no marker and no media, so VelBackup.dav is left alone. This shows that CopyCatagory
    // governs VelBackup.dav and CopyRestore governs Autorun.inf and the tool files.
    const Case cases[] = {
        {"defaults",
         "",
         "",
         {L"Autorun.inf", L"RewindRes.dll", L"VelBackup.dav", L"VelBackupedFlag", L"msvcp60.dll", L"uRewind.exe",
          L"unicows.dll"},
         0},
        {"hidden marker, no copies",
         "HideBackupedFlag=1\r\n",
         "CopyCatagory=0\r\nCopyRestore=0\r\n",
         {L"VelBackupedFlag"},
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"no marker", "SupportBackupedFlag=0\r\n", "CopyRestore=0\r\n", {L"VelBackup.dav"}, 0},
    };
    // Numbers the set folders Set1, Set2 and so on, so the cases never share a set while they
    // share Quick.xml.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testkit::FileSpec> files = kRestoreMediaFiles;
        // Install switches go into TarnBackup.set and product switches into LmrBackup.set, each
        // under a [USER] section.
        files.push_back({L"TarnBackup.set", "[USER]\r\n" + c.install});
        files.push_back({L"LmrBackup.set", "[USER]\r\n" + c.product});
        // A fresh program folder for each case, so one case's switches cannot carry over into the
        // next.
        enginetest::ProgramFixture program(files);
        const std::wstring set = sets / (L"Set" + std::to_wstring(++n));
        testkit::WriteTree(set, {{L"C\\a.txt", "a"}});
        EXPECT_TRUE(MarkAndEquipSet(sets / L"Quick.xml", set));
        std::vector<std::wstring> expected = c.expected;
        // The set's own content C\a.txt stays in every case, so it is added to the expected list
        // before sorting to match NamesIn.
        expected.insert(expected.begin(), L"C\\a.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesIn(set), expected);
        const DWORD marker = GetFileAttributesW(platform::JoinPath(set, kSetMarkerName).c_str());
        // GetFileAttributesW returns INVALID_FILE_ATTRIBUTES when there is no marker, as in the
        // third case, and then the bits are not compared.
        if (marker != INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(marker & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), c.markerAttributes);
        }
        // Autorun.inf must hold RestoreAutorun.dat's bytes unchanged.
        if (platform::FileExists(platform::JoinPath(set, L"Autorun.inf"))) {
            EXPECT_EQ(testkit::ReadFileBytes(platform::JoinPath(set, L"Autorun.inf")), "[autorun]");
        }
    }
}

TEST(FinishSet, RestoreMediaNeedsTheTool) {
    // The program folder has only the autorun data and no restore tool.
    enginetest::ProgramFixture program({{L"RestoreAutorun.dat", "[autorun]"}});
    testkit::TempFolder set;
    EXPECT_TRUE(CopyRestoreMedia(set.path()));  // nothing to copy is not a failure
    EXPECT_TRUE(NamesIn(set.path()).empty());
    BackupSetRecord record;
    record.saveTo = set.path();
    // Neither the set nor the program folder holds the tool, so the launch must report failure.
    EXPECT_FALSE(LaunchRestoreTool(record));
}

// The restore tool is started from the set when the set carries it, else
// from the program folder, with the set's catalogue quoted after "/F:".
TEST(FinishSet, LaunchesTheRestoreToolWithTheCatalogue) {
    // The helper executable is taken from the folder of the running test module.
    const std::wstring fakeTool = platform::JoinPath(platform::ModuleFolder(), L"fake_restore_tool.exe");
    testkit::TempFolder record;
    // The launched tool is expected to write launched.txt into the folder named by this variable.
    // The variable is removed at the end so later tests do not inherit it.
    SetEnvironmentVariableW(L"LMR_LAUNCH_RECORD", record.path().c_str());
    enginetest::ProgramFixture program;
    // Copied into the program folder under kRestoreToolName, so the set without its own copy has a
    // tool to fall back to.
    ASSERT_TRUE(CopyFileW(fakeTool.c_str(), (program.folder / kRestoreToolName).c_str(), FALSE));
    testkit::TempFolder sets;
    const std::wstring withTool = sets / L"With tool";
    const std::wstring withoutTool = sets / L"Without tool";
    testkit::WriteTree(sets.path(), {{L"With tool\\", ""}, {L"Without tool\\", ""}});
    // Only "With tool" gets its own copy. The loop checks which of the two copies was started for
    // each set.
    ASSERT_TRUE(CopyFileW(fakeTool.c_str(), platform::JoinPath(withTool, kRestoreToolName).c_str(), FALSE));

    for (const std::wstring& set : {withTool, withoutTool}) {
        SCOPED_TRACE(platform::ToUtf8(set));
        BackupSetRecord backupSet;
        backupSet.saveTo = set;
        // A catalogue path in the set folder, whose quoted form must follow /F: on the command
        // line.
        backupSet.destDozFile = platform::JoinPath(set, L"261212120000.DOZ");
        ASSERT_TRUE(LaunchRestoreTool(backupSet));
        const std::wstring launched = record / L"launched.txt";
        // The record comes from a separate process, so the test polls every 100 ms, at most 300
        // times (about 30 seconds).
        for (int wait = 0; wait < 300 && !platform::FileExists(launched); ++wait) Sleep(100);
        const std::string bytes = testkit::ReadFileBytes(launched);
        // The record is read as raw UTF-16 code units; an odd trailing byte is dropped by the
        // integer division.
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        const std::wstring expectedTool =
            platform::JoinPath(set == withTool ? withTool : program.folder.path(), kRestoreToolName);
        // The first line of the record is the started tool's path, compared without regard to
        // case.
        EXPECT_TRUE(platform::EqualsNoCase(text.substr(0, text.find(L'\n')), expectedTool)) << platform::ToUtf8(text);
        EXPECT_NE(text.find(L"/F:\"" + backupSet.destDozFile + L"\""), std::wstring::npos) << platform::ToUtf8(text);
        // Deleted so that the next iteration's wait cannot find this run's record.
        DeleteFileW(launched.c_str());
    }
    // A null value removes the variable from the process environment.
    SetEnvironmentVariableW(L"LMR_LAUNCH_RECORD", nullptr);
}

TEST(ArchiveMarks, ClearedThroughTheSeamKeepingOtherAttributes) {
    testkit::TempFolder folder;
    testkit::WriteTree(folder.path(), {{L"a.txt", "a", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN}});
    // The attributes are read back from this store below, so the marks are expected to pass
    // through it while it is in scope.
    enginetest::MemoryAttributeStore store;
    EXPECT_FALSE(IsArchivedAlready(folder / L"a.txt"));
    const std::optional<platform::FileStamp> saved = platform::ReadFileStamp(folder / L"a.txt");
    ASSERT_TRUE(saved);
    // Takes the path together with the last write time read before marking.
    MarkSourceBackedUp({folder / L"a.txt", saved->lastWrite});
    EXPECT_TRUE(IsArchivedAlready(folder / L"a.txt"));
    // Marking must clear only the archive mark; the hidden bit set at creation must survive.
    EXPECT_EQ(store.Read(folder / L"a.txt", 0) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    // A file that does not exist counts as not yet archived.
    EXPECT_FALSE(IsArchivedAlready(folder / L"missing.txt"));
}

TEST(Report, LinesWithAndWithoutFailedFiles) {
    // Turns each label number into "<n>", so the expected text shows which label goes where
    // without depending on translated strings.
    const auto labels = [](int number) { return L"<" + std::to_wstring(number) + L">"; };
    BackupSummary summary;
    summary.setName = L"Set1";
    summary.destination = L"E:\\Sets\\Set1";
    summary.startedAt = platform::ToFileTime(SYSTEMTIME{2026, 12, 6, 12, 9, 5, 7, 0});
    // Start and finish are the same moment, so both time lines show the same text 'when'.
    summary.finishedAt = summary.startedAt;
    summary.filesTotal = 3;
    summary.filesCopied = 3;
    const std::wstring when = platform::FormatUserDate(SYSTEMTIME{2026, 12, 6, 12, 9, 5, 7, 0}) + L" " +
                              platform::FormatUserTime(SYSTEMTIME{2026, 12, 6, 12, 9, 5, 7, 0});
    // The report opens and closes with a line of 146 dashes followed by CRLF.
    const std::wstring separator = std::wstring(146, L'-') + L"\r\n";
    // Each item line is three spaces, a label, three spaces and the value. Total and copied are
    // both 3 here.
    const std::wstring head = separator + L"<68>\r\n   <69>   Set1\r\n   <70>   E:\\Sets\\Set1\r\n   <72>   " + when +
                              L"\r\n   <130>   3\r\n   <71>   3\r\n";
    // With nothing failed, the failed count is 0 and no file lines follow it before the finish
    // time and the closing separator.
    EXPECT_EQ(BackupReportText(summary, labels), head + L"   <133>   0\r\n   <73>   " + when + L"\r\n" + separator);

    summary.filesCopied = 1;
    summary.filesFailed = 2;
    // Two failed files and one skipped folder. The total printed next becomes 1 copied + 2 failed
    // + 1 skipped = 4, even though filesTotal is still 3.
    summary.failedFiles = {{L"C:\\a.txt", FailureReason::Locked, 32}, {L"C:\\b.txt", FailureReason::DiskFull, 112}};
    summary.skippedEntries = {{L"C:\\deep\\", selection::EntryKind::Folder, selection::SkipReason::PathTooLong, 0}};
    summary.changeRule = ChangeRule::Manifest;
    summary.filesUnchanged = 7;
    // Saved, failed and not taken add up to the total; an incremental run
    // says how it chose its files and how many it left to earlier sets.
    const std::wstring text = BackupReportText(summary, labels);
    // The manifest rule adds a rule line and an unchanged count of 7 between the copied and failed
    // counts. Each failed or skipped path is indented by eight spaces and followed by its reason
    // label in parentheses.
    EXPECT_NE(text.find(L"   <130>   4\r\n   <71>   1\r\n   <2100>   <2102>\r\n   <2103>   7\r\n   <133>   2\r\n        C:\\a.txt  (<1901>)\r\n"
                        L"        C:\\b.txt  (<1908>)\r\n   <1801>   1\r\n        C:\\deep\\  (<1910>)\r\n   <73>"),
              std::wstring::npos)
        << platform::ToUtf8(text);
}

// A string package that cannot be read still gives a report with its labels.
TEST(Report, BuiltInLabelsWhenTheStringPackageIsDamaged) {
    // The package is cut off inside an element, so its text cannot be read.
    enginetest::ProgramFixture program({{L"UI\\AUIuLmrBackupRes.aui", "<strings><string id=\"68\">cut off"}});
    BackupSummary summary;
    summary.setName = L"Set1";
    // ReportText is the program's real label lookup, unlike the numbering lambda above.
    const std::wstring text = BackupReportText(summary, ReportText);
    for (const wchar_t* label : {L"Backup Report", L"Backup name:", L"Total files:", L"Files backed up:", L"Finished:"})
        EXPECT_NE(text.find(label), std::wstring::npos) << platform::ToUtf8(label);
}

TEST(Report, WrittenAsUtf16AndReplaced) {
    enginetest::ProgramFixture program;
    BackupSummary summary;
    summary.setName = L"First";
    // The first report only has to be written; its text must be gone after the second write.
    ASSERT_TRUE(WriteBackupReport(summary, false));
    summary.setName = L"Second";
    const std::optional<std::wstring> path = WriteBackupReport(summary, false);
    ASSERT_TRUE(path);
    EXPECT_EQ(platform::FileNameOf(*path), kBackupReportName);
    const std::string bytes = testkit::ReadFileBytes(*path);
    ASSERT_GE(bytes.size(), 2u);
    // The file starts with the UTF-16 little-endian byte-order mark.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Skips the two mark bytes and reads the rest as UTF-16 code units.
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_NE(text.find(L"Second"), std::wstring::npos);
    // The second write replaces the file rather than appending to it.
    EXPECT_EQ(text.find(L"First"), std::wstring::npos);

    BackupSetRecord record;
    record.projectName = L"Photos";
    // A UNC destination; only success is checked.
    record.saveTo = L"\\\\server\\share\\Photos";
    EXPECT_TRUE(WriteRestoreNote(record, false));
}

TEST(DestinationMarker, NumberedWhenTakenAndRemoved) {
    testkit::TempFolder folder;
    DestinationMarker first, second;
    ASSERT_EQ(first.Create(folder.path()), S_OK);
    // The first marker in a folder takes the plain name.
    EXPECT_EQ(platform::FileNameOf(first.path()), L"~VelTFR.~$VelmoraBackupTFR$");
    ASSERT_EQ(second.Create(folder.path()), S_OK);
    // When that name is taken, a 0 is inserted before the extension.
    EXPECT_EQ(platform::FileNameOf(second.path()), L"~VelTFR0.~$VelmoraBackupTFR$");
    EXPECT_EQ(first.ReplaceTarget(folder / L"target"), S_OK);
    EXPECT_TRUE(platform::FileExists(folder / L"target"));
    const std::wstring secondPath = second.path();
    EXPECT_EQ(second.Delete(), S_OK);
    EXPECT_FALSE(platform::FileExists(secondPath));
    // After ReplaceTarget and Delete, only target remains. Neither marker name is left in the
    // folder.
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::wstring>{L"target"});
}
