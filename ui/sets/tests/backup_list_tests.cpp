// The backup set list in the real program, driven as a user would: sets made
// by the backup road on the test drives, listed, followed to another drive
// letter, relinked, imported, removed, verified, and restored with the tool
// each set carries.
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on

#include <string>
#include <vector>

#include "config/configuration.h"
#include "engine/backup_run.h"
#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "engine/manifest/manifest.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "rewind/app/window_ids.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;
using windowkit::WaitFor;

// Four files with what a backup must carry through: a name outside ASCII, a nested folder, an
// empty file, a byte above 0x7F and a 300,000-byte file. The counts "4 of 4" and "3 of 4" checked
// below come from these four entries.
const std::vector<testkit::FileSpec> kSources = {
    {L"Data\\J\u00FCrgen\\\u00E9t\u00E9.jpg", "photo bytes \x01\x02\xFF"},
    {L"Data\\a\\b\\deep.txt", "deep"},
    {L"Data\\empty.dat", ""},
    {L"Data\\big.bin", std::string(300'000, '\x5A')},
};

// The installed program folder (so sets carry the restore tool) and an empty
// list of sets, in the profile the program started by the test shares.
struct ProgramWithEmptyList {
    ProgramWithEmptyList() {
        config::SetConfiguration(config::ResolveConfiguration(
            testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
        testkit::DeleteTree(engine::LocalCatalogueFolder());
    }
};

// Backs up R:\Data (written from kSources) into `destination` as set `name`.
engine::BackupSetRecord MakeSet(const std::wstring& destination, const std::wstring& name) {
    // Cleans R: and writes kSources there, so every set made by a test holds the same four files.
    // A second call rewrites the same tree.
    const std::wstring source = testkit::CleanTestDrive(L'R');
    testkit::WriteTree(source, kSources);
    // The scan handed to the backup is built by hand: one folder whose entries carry each file's
    // full path, its size as written, and the attributes and write time read back from disk.
    selection::ScanResult scan;
    scan.folders.push_back({});
    for (const testkit::FileSpec& file : kSources) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // The return value is not checked. If the read fails, `data` stays zeroed and the entry
        // gets zero attributes and time.
        GetFileAttributesExW((source + file.path).c_str(), GetFileExInfoStandard, &data);
        scan.folders[0].files.push_back({source + file.path, file.content.size(), data.dwFileAttributes,
                                         data.ftLastWriteTime});
    }
    engine::BackupRequest request;
    request.files = &scan;
    request.destination = destination;
    request.setName = name;
    request.comment = L"made for " + name;
    const engine::BackupOutcome outcome = engine::RunBackup(request, {});
    // The record is returned even when the run failed, so the test goes on and the failure shows
    // here, tagged with the set's name.
    EXPECT_TRUE(outcome.completed() && outcome.catalogueStored) << platform::ToUtf8(name);
    return outcome.catalogue;
}

// The list opened from the home panel: the Restore tile, or Details.
Control OpenList(Program& program, bool restore) {
    const Control frame = program.MainWindow();
    // In restore mode the second tile only appears after the first is clicked, so it is waited for
    // before the click.
    if (restore) {
        frame.Find(L"chck_restore").Click();
        frame.Find(L"chck_restorefromhd").WaitVisible();
        frame.Find(L"chck_restorefromhd").Click();
    } else {
        frame.Find(L"butn_details").Click();
    }
    // Both modes open the same dialog, so it is recognised by a control they share.
    return program.WaitForDialog(L"butn_browsebackup");
}

bool WaitForRows(const Control& list, int rows) {
    // Rows are read from the list control named folder_source. The wait gives false if the count
    // is not reached in time.
    return WaitFor(std::to_string(rows) + " rows", [&] { return list.Find(L"folder_source").RowCount() == rows; });
}

// Picks `path` in the open-file dialog the program shows next: the file name
// typed into its name field, then Open.
void ChooseInFileDialog(const Program& program, const std::wstring& path) {
    HWND dialog = nullptr, name = nullptr;
    // Looks through the program's top windows for a standard dialog box that has either name-field
    // id, which covers both shapes of the open-file dialog.
    WaitFor("the open-file dialog", [&] {
        for (HWND window : windowkit::TopWindows(program.processId())) {
            wchar_t className[16] = {};
            GetClassNameW(window, className, ARRAYSIZE(className));
            if (std::wstring_view(className) != L"#32770") continue;
            for (const int id : {0x480, 0x47C}) {  // the name field: an edit, or a combo box with its edit
                if (HWND field = GetDlgItem(window, id)) {
                    dialog = window;
                    name = field;
                    return true;
                }
            }
        }
        return false;
    });
    // When no dialog turned up, the function returns quietly and the test fails at its next wait.
    if (!dialog) return;
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    // Posted rather than sent, so the test thread does not block while the dialog closes and the
    // program handles the chosen file.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// The quick-restore tool's window, once the list has started the tool.
HWND WaitForRestoreTool() {
    HWND tool = nullptr;
    WaitFor("the restore tool's window", [&] {
        tool = FindWindowW(quickrestore::kWindowClassName, nullptr);
        // The window counts only once it is visible. If the wait times out, the last handle seen,
        // possibly null, is returned, and the tests assert on it.
        return tool && IsWindowVisible(tool);
    });
    return tool;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    // Text longer than 1023 characters is cut.
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

void CloseRestoreTool(HWND tool) {
    PostMessageW(tool, WM_CLOSE, 0, 0);
    // Posting lets the tool close in its own time. The wait ends once the window is destroyed.
    WaitFor("the restore tool to end", [&] { return !IsWindow(tool); });
}

TEST(BackupList, ASetWhoseDiskCameBackAsFListsWithFAndItsToolRestoresIntoAFolder) {
    ProgramWithEmptyList list;
    (void)testkit::CleanTestDrive(L'E');
    const engine::BackupSetRecord set = MakeSet(L"E:\\Sets", L"Holiday");
    testkit::MoveDriveContents(L'E', L'F');  // the disk that was E: is F: now
    const std::wstring movedSet = L"F" + platform::WithoutTrailingBackslash(set.saveTo).substr(1);

    Program program;
    ASSERT_TRUE(program.MainWindow());
    // The program's start reads the drives for its settings; the list must not add to that.
    SetFileAttributesW(L"E:\\VelDeviceInfo", FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(L"E:\\VelDeviceInfo");
    const Control dialog = OpenList(program, true);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    const Control rows = dialog.Find(L"folder_source");
    EXPECT_EQ(rows.RowText(0, 0), L"Holiday");
    // Column 3 of a row holds the set's place, which must name the F: drive the set is on now.
    EXPECT_TRUE(platform::StartsWithNoCase(rows.RowText(0, 3), movedSet)) << platform::ToUtf8(rows.RowText(0, 3));
    EXPECT_EQ(dialog.Find(L"edit_comment").Text(), L"made for Holiday");
    // Restore is enabled asynchronously, once the list has found the set at its place.
    ASSERT_TRUE(WaitFor("restore enabled", [&] { return dialog.Find(L"butn_ok").Enabled(); }));
    EXPECT_FALSE(platform::FileExists(L"E:\\VelDeviceInfo")) << "the list only reads drives";

    dialog.Find(L"butn_ok").Click();
    // Confirming a restore closes the list before the tool starts.
    EXPECT_TRUE(dialog.WaitGone());
    HWND tool = WaitForRestoreTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(WindowText(GetDlgItem(tool, quickrestore::IdLocation)).find(movedSet), std::wstring::npos);

    testkit::TempFolder target;
    Control(GetDlgItem(tool, quickrestore::IdThisFolder)).Click();
    Control(GetDlgItem(tool, quickrestore::IdFolder)).SetText(target.path());
    ASSERT_TRUE(WaitFor("the tool's tree", [&] {
        // The tree is ready when it reports all four files of kSources ticked.
        return WindowText(GetDlgItem(tool, quickrestore::IdTicked)).starts_with(L"4 of 4");
    }));
    Control(GetDlgItem(tool, quickrestore::IdRestore)).Click();
    // The summary is taken to be any visible top-level window owned by the tool, so the desktop's
    // children are walked rather than the tool's.
    ASSERT_TRUE(WaitFor("the restore's summary", [&] {
        for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
            if (GetWindow(window, GW_OWNER) == tool && IsWindowVisible(window)) return true;
        return false;
    }));
    // The restore keeps the source drive as a folder named R under the chosen target.
    const std::vector<testkit::FileSpec> restored = testkit::ReadTree(target / L"R\\Data");
    const std::vector<testkit::FileSpec> original = testkit::ReadTree(L"R:\\Data");
    ASSERT_EQ(restored.size(), original.size());
    // Paths are compared pair by pair, relying on ReadTree listing both trees in the same order.
    for (size_t n = 0; n < original.size(); ++n) {
        EXPECT_EQ(restored[n].path, original[n].path);
        EXPECT_EQ(restored[n].content, original[n].content) << platform::ToUtf8(original[n].path);
    }
    (void)program.Close();
}

TEST(BackupList, AMovedSetIsRelinkedAndTwoSelectedRowsCannotBeRestored) {
    ProgramWithEmptyList list;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const engine::BackupSetRecord first = MakeSet(e + L"Sets", L"Letters");
    (void)MakeSet(e + L"Sets", L"Music");
    ASSERT_TRUE(platform::CreateFolderTree(e + L"Moved"));
    // Moving the folder leaves the local catalogue pointing at the old place, so the set's row
    // shows as not found.
    ASSERT_TRUE(MoveFileW(platform::WithoutTrailingBackslash(first.saveTo).c_str(), (e + L"Moved\\Letters").c_str()));
    // The catalogue is expected under the same file name in the set's new folder.
    const std::wstring catalogue = e + L"Moved\\Letters\\" + platform::FileNameOf(first.destDozFile);

    Program program;
    const Control dialog = OpenList(program, true);
    ASSERT_TRUE(WaitForRows(dialog, 2));
    const Control rows = dialog.Find(L"folder_source");
    // The order of the two rows is not assumed; the Letters row is found by its name.
    const int letters = rows.RowText(0, 0) == L"Letters" ? 0 : 1;
    rows.SelectRow(letters);
    ASSERT_TRUE(WaitFor("the relink button", [&] { return dialog.Find(L"butn_relink").Visible(); }));
    EXPECT_TRUE(platform::StartsWithNoCase(rows.RowText(letters, 3), L"Not found"));
    EXPECT_FALSE(dialog.Find(L"butn_ok").Enabled());

    dialog.Find(L"butn_relink").Click();
    ChooseInFileDialog(program, catalogue);
    ASSERT_TRUE(WaitFor("the set at its new place", [&] {
        return platform::StartsWithNoCase(rows.RowText(letters, 3), e + L"Moved\\Letters");
    }));
    EXPECT_TRUE(WaitFor("restore enabled", [&] { return dialog.Find(L"butn_ok").Enabled(); }));
    EXPECT_FALSE(dialog.Find(L"butn_relink").Visible());
    // Relinking rewrites the local catalogue to the new place. An unreadable catalogue becomes an
    // empty record, so the comparison fails instead of the test stopping.
    EXPECT_EQ(engine::ReadCatalogue(first.localCatalogue).value_or(engine::BackupSetRecord{}).destDozFile, catalogue);

    // Restore works on one set only, so a second selected row disables it, while remove still
    // applies to both rows.
    rows.ExtendSelection(1 - letters);
    EXPECT_TRUE(WaitFor("restore disabled with two rows", [&] { return !dialog.Find(L"butn_ok").Enabled(); }));
    EXPECT_TRUE(dialog.Find(L"delbutn").Enabled());
    (void)program.Close();
}

TEST(BackupList, AnImportedSetAppearsAndRestoresARemovedOneLeavesItsFiles) {
    ProgramWithEmptyList list;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const engine::BackupSetRecord listed = MakeSet(e + L"Sets", L"Photos");
    const engine::BackupSetRecord elsewhere = MakeSet(e + L"Sets", L"From the old computer");
    // With its local catalogue deleted, this set is on disk but not in the list, so only Photos is
    // listed.
    ASSERT_TRUE(DeleteFileW(elsewhere.localCatalogue.c_str()));  // made on another computer

    Program program;
    Control dialog = OpenList(program, false);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    // The details mode has no restore button, only a close button.
    EXPECT_FALSE(dialog.Find(L"butn_ok").Visible());
    EXPECT_TRUE(dialog.Find(L"butn_close1").Visible());

    // Removing the listed set, after the question, leaves its files.
    dialog.Find(L"folder_source").SelectRow(0);
    dialog.Find(L"delbutn").Click();
    const Control question = program.WaitForDialog(L"butn_yes");
    ASSERT_TRUE(question);
    question.Find(L"butn_yes").Click();
    ASSERT_TRUE(WaitForRows(dialog, 0));
    EXPECT_TRUE(dialog.Find(L"view_empty").Visible());
    // Removal deletes only the set's local catalogue. The catalogue in the set and the saved
    // copies stay.
    EXPECT_FALSE(platform::FileExists(listed.localCatalogue));
    EXPECT_TRUE(platform::FileExists(listed.destDozFile));
    EXPECT_EQ(testkit::ReadFileBytes(platform::JoinPath(listed.saveTo, L"R\\Data\\a\\b\\deep.txt")), "deep");
    dialog.Find(L"butn_close1").Click();
    EXPECT_TRUE(dialog.WaitGone());

    // Importing the other set's catalogue lists it; it restores from there.
    dialog = OpenList(program, true);
    // The list is empty now; the import adds the set from the catalogue in the set's folder.
    ASSERT_TRUE(WaitForRows(dialog, 0));
    dialog.Find(L"butn_browsebackup").Click();
    ChooseInFileDialog(program, elsewhere.destDozFile);
    ASSERT_TRUE(WaitForRows(dialog, 1));
    EXPECT_EQ(dialog.Find(L"folder_source").RowText(0, 0), L"From the old computer");
    ASSERT_TRUE(WaitFor("restore enabled", [&] { return dialog.Find(L"butn_ok").Enabled(); }));
    // A double click on a row starts the restore, as the restore button does.
    dialog.Find(L"folder_source").DoubleClickRow(0);
    HWND tool = WaitForRestoreTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(WindowText(GetDlgItem(tool, quickrestore::IdLocation)).find(platform::WithoutTrailingBackslash(
                  elsewhere.saveTo)),
              std::wstring::npos);
    CloseRestoreTool(tool);
    (void)program.Close();
}

TEST(BackupList, VerifyFindsACopyDamagedInTheSetAndCannotVouchForASetWithoutManifest) {
    ProgramWithEmptyList list;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const engine::BackupSetRecord damaged = MakeSet(e + L"Sets", L"Damaged");
    const engine::BackupSetRecord older = MakeSet(e + L"Sets", L"Older");
    // Without its manifest, this set gives the not-verifiable result checked below.
    DeleteFileW(engine::ManifestPathOf(older.saveTo).c_str());  // made before sets had one
    // One byte of a saved copy changes after the run; its size stays.
    const std::wstring copy = engine::SetFileOf(damaged.saveTo, L"R:\\Data\\big.bin");
    std::string bytes = testkit::ReadFileBytes(copy);
    bytes[150'000] = '!';
    testkit::WriteFileBytes(copy, bytes);

    Program program;
    const Control dialog = OpenList(program, false);
    ASSERT_TRUE(WaitForRows(dialog, 2));
    const Control rows = dialog.Find(L"folder_source");
    const int damagedRow = rows.RowText(0, 0) == L"Damaged" ? 0 : 1;

    // By mouse: the damaged copy is listed, the rest is as saved.
    rows.SelectRow(damagedRow);
    ASSERT_TRUE(WaitFor("verify enabled", [&] { return dialog.Find(L"butn_verify").Enabled(); }));
    dialog.Find(L"butn_verify").Click();
    Control verify = program.WaitForDialog(L"view_result");
    ASSERT_TRUE(verify);
    EXPECT_EQ(verify.Find(L"view_setname").Text(), L"Damaged");
    const Control problems = verify.Find(L"listview_problems");
    ASSERT_TRUE(WaitFor("one problem listed", [&] { return problems.Visible() && problems.RowCount() == 1; }));
    EXPECT_EQ(problems.RowText(0, 0), L"R:\\Data\\big.bin");
    EXPECT_EQ(problems.RowText(0, 1), L"changed (content)");
    // Four files checked less one finding gives "3 of 4".
    EXPECT_NE(verify.Find(L"view_result").Text().find(L"3 of 4"), std::wstring::npos)
        << platform::ToUtf8(verify.Find(L"view_result").Text());
    // Once a result is on screen, the stop button is hidden and OK is shown.
    EXPECT_FALSE(verify.Find(L"butn_stop").Visible());
    verify.Find(L"butn_ok").Click();
    EXPECT_TRUE(verify.WaitGone());

    // By keyboard: Tab from the list reaches Verify, Space starts it.
    rows.SelectRow(1 - damagedRow);
    ASSERT_TRUE(WaitFor("the other set's details", [&] { return dialog.Find(L"view_backupname").Text() == L"Older"; }));
    std::wstring focused = program.Focused().name();
    // Tab is pressed at most 12 times, each time waiting until the focus has moved. The loop ends
    // early once Verify has the focus.
    for (int presses = 0; presses < 12 && focused != L"butn_verify"; ++presses) {
        program.PressKey(VK_TAB);
        WaitFor("the focus to move", [&] { return program.Focused().name() != focused; });
        focused = program.Focused().name();
    }
    ASSERT_EQ(focused, L"butn_verify");
    program.PressKey(VK_SPACE);
    verify = program.WaitForDialog(L"view_result");
    ASSERT_TRUE(verify);
    EXPECT_TRUE(verify.Find(L"cata_warning").Visible());
    EXPECT_FALSE(verify.Find(L"listview_problems").Visible());
    EXPECT_NE(verify.Find(L"view_result").Text().find(L"cannot be verified"), std::wstring::npos);
    program.PressKey(VK_ESCAPE);
    EXPECT_TRUE(verify.WaitGone());

    // A long check stops when asked, and says how far it got.
    engine::Manifest manifest = engine::ReadManifest(damaged.saveTo).value_or(engine::Manifest{});
    const std::wstring video = L"R:\\Data\\video.mp4";
    {
        const platform::UniqueHandle file(CreateFileW(engine::SetFileOf(damaged.saveTo, video).c_str(), GENERIC_WRITE,
                                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD returned = 0;  // sparse: made at once, read for minutes
        DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        FILE_END_OF_FILE_INFO end{};
        // 64 << 30 bytes is 64 GiB, the same size the manifest entry records.
        end.EndOfFile.QuadPart = 64LL << 30;
        ASSERT_TRUE(SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end));
    }
    // The entry carries only the path and the size; its other fields stay empty.
    manifest.files.push_back({video, 64ULL << 30, {}, {}, 0, {}, {}});
    ASSERT_TRUE(engine::WriteManifest(damaged.saveTo, manifest));
    rows.SelectRow(damagedRow);
    ASSERT_TRUE(WaitFor("verify enabled", [&] { return dialog.Find(L"butn_verify").Enabled(); }));
    dialog.Find(L"butn_verify").Click();
    verify = program.WaitForDialog(L"butn_stop");
    ASSERT_TRUE(verify);
    // Stop is clicked only once the check is inside the large file, so the four earlier files are
    // done.
    ASSERT_TRUE(WaitFor("the check in the large file", [&] {
        return verify.Find(L"view_progressdetail").Text() == video;
    }));
    verify.Find(L"butn_stop").Click();
    ASSERT_TRUE(verify.Find(L"view_result").WaitVisible());
    // Four of the five files were checked before the stop.
    EXPECT_NE(verify.Find(L"view_result").Text().find(L"stopped after 4 of 5 files"), std::wstring::npos)
        << platform::ToUtf8(verify.Find(L"view_result").Text());
    verify.Find(L"butn_ok").Click();
    EXPECT_TRUE(verify.WaitGone());
    (void)program.Close();
}

}  // namespace
