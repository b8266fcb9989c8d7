// The pages that start backups, driven through their windows with the window
// kit: the Application runs its message loop on the test's main thread and a
// script on a second thread clicks, types and reads as a user would. The
// pages are reached with MainFrame::ShowPage after the selection was set up
// in the application's data, as the selection pages leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "app/application.h"
#include "config/configuration.h"
#include "config/package_strings.h"
#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/filters.h"
#include "selection/tree_selection.h"
#include "settings/settings_store.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"
#include "ui/backup/backup_run_page.h"

namespace {

using windowkit::Control;
using windowkit::WaitFor;

// Upper bound for a search or backup run to finish; plain waits use the window kit's default.
constexpr DWORD kRunWaitMs = 60000;

// Expectations use package strings by number, so they follow the package's text and not fixed
// wording.
std::wstring Text(int number) {
    return config::LoadPackageString(number);
}

// The Application with the selection of a test, showing one page while a
// script drives it from another thread; the frame is closed when the script
// ends.
class DrivenApplication : public app::Application {
public:
    using Setup = std::function<void(app::ApplicationData& data)>;
    using Script = std::function<void(const Control& frame)>;

    DrivenApplication(const app::StartupParams& params, Setup setup, int page, Script script)
        : Application(params), setup_(std::move(setup)), page_(page), script_(std::move(script)) {}
    // Run returns when the frame closes, which the script triggers as its last step, so this join
    // waits only for the script thread to finish.
    ~DrivenApplication() override {
        if (driver_.joinable()) driver_.join();
    }

    // Setup runs after the base has loaded the application data and registered the pages, and
    // before the page is shown, so the page's factory builds from the test's selection. If the
    // base or the frame fails, false makes Run go straight to ExitInstance and the script never
    // starts.
    bool InitInstance() override {
        if (!Application::InitInstance() || !mainFrame()) return false;
        setup_(data());
        mainFrame()->ShowPage(page_);
        const HWND frame = mainFrame()->hwnd();
        // The script needs its own thread because Run's message loop must keep pumping on this one
        // for the script's clicks and typing to be handled.
        driver_ = std::thread([this, frame] {
            script_(Control(frame));
            // The frame ignores a close while it is busy; the script ends idle.
            PostMessageW(frame, WM_CLOSE, 0, 0);
        });
        return true;
    }

private:
    Setup setup_;
    int page_;
    Script script_;
    std::thread driver_;
};

// Loading plug-ins makes the plug-in folder the current directory; this restores the test's
// directory after each run.
struct CurrentDirectoryKeeper {
    wchar_t saved[MAX_PATH] = {};
    CurrentDirectoryKeeper() { GetCurrentDirectoryW(MAX_PATH, saved); }
    ~CurrentDirectoryKeeper() { SetCurrentDirectoryW(saved); }
};

// Blocks until the script ends and the frame closes. The configuration is resolved as if the main
// program were started from the test's program folder.
void RunPage(int page, const DrivenApplication::Setup& setup, const DrivenApplication::Script& script) {
    CurrentDirectoryKeeper keeper;
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    app::StartupParams params;
    params.showCommand = SW_SHOWNORMAL;
    DrivenApplication application(params, setup, page, script);
    application.Run();
}

// A visible window of this process, other than the frame, that holds a
// visible control of that name.
Control WaitForDialog(const Control& frame, const std::wstring& control, DWORD timeoutMs = windowkit::kWaitMs) {
    // The first matching top-level window wins; an empty Control comes back when none appears
    // before the timeout.
    Control found;
    WaitFor(
        "a dialog with " + platform::ToUtf8(control),
        [&] {
            for (HWND window : windowkit::TopWindows(GetCurrentProcessId())) {
                if (window == frame.hwnd()) continue;
                const Control child = Control(window).Find(control);
                if (child && child.Visible()) {
                    found = Control(window);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// The page idle again after a search or a run.
bool WaitIdle(const Control& frame, DWORD timeoutMs = kRunWaitMs) {
    return WaitFor(
        "the page to be idle",
        [&] {
            // Idle means the back-up button is shown and enabled and the stop-search button is
            // hidden; during a search or a run one of these fails.
            const Control backup = frame.Find(L"butn_backup");
            return backup.Visible() && backup.Enabled() && !frame.Find(L"butn_stopscan").Visible();
        },
        timeoutMs);
}

// The search of the page has run and ended.
bool WaitSearched(const Control& frame) {
    // The count text stays empty until a search reports. A non-empty count followed by idle
    // therefore means the search has finished, not that it has yet to start.
    const Control count = frame.Find(L"view_filenum");
    return WaitFor("the search to end", [&] { return !count.Text().empty(); }, kRunWaitMs) && WaitIdle(frame);
}

// Types the destination and the name, presses "Back Up Now".
void StartBackup(const Control& frame, const std::wstring& destination, const std::wstring& name) {
    frame.Find(L"edit_harddisc_folder").SetText(destination);
    // The spaces around the name check that the page trims it, as the first test asserts.
    frame.Find(L"edit_backup_name").SetText(L"  " + name + L" ");
    frame.Find(L"butn_backup").Click();
}

// The result dialog's text and the lines of the files it lists as not saved.
struct Result {
    std::wstring text;
    std::vector<std::wstring> notSaved;
};

// Waits for the result dialog, notes what it says and closes it.
Result CloseResult(const Control& frame) {
    // An empty Result comes back when no result dialog appears in time, which then fails the
    // callers' text checks.
    const Control dialog = WaitForDialog(frame, L"butn_viewreport", kRunWaitMs);
    if (!dialog) return {};
    Result result{dialog.Find(L"view_text").Text(), {}};
    const Control list = dialog.Find(L"listbox_notsaved");
    // The not-saved list is read only while shown, so an empty vector also stands for a hidden
    // list.
    if (list.Visible())
        for (int row = 0; row < list.RowCount(); ++row) result.notSaved.push_back(list.RowText(row));
    dialog.Find(L"butn_ok").Click();
    EXPECT_TRUE(dialog.WaitGone());
    return result;
}

// Compares each local catalogue's destination folder without regard to case.
bool Listed(const std::wstring& setFolder) {
    const std::vector<engine::BackupSetRecord> listed = engine::ListLocalCatalogues();
    return std::any_of(listed.begin(), listed.end(),
                       [&](const engine::BackupSetRecord& set) { return platform::EqualsNoCase(set.saveTo, setFolder); });
}

// The set holds exactly these sources of `drive`, byte for byte.
void ExpectSetHolds(const std::wstring& set, wchar_t drive, const std::vector<std::wstring>& sources) {
    // Copies sit under a folder named after the drive letter, e.g. set E:\Sets\Quick keeps F:
    // files in E:\Sets\Quick\F. Entries ending in a backslash are folders and are dropped before
    // counting.
    std::vector<testkit::FileSpec> saved = testkit::ReadTree(platform::JoinPath(set, std::wstring(1, drive)));
    std::erase_if(saved, [](const testkit::FileSpec& entry) { return entry.path.ends_with(L'\\'); });
    EXPECT_EQ(sources.size(), saved.size());
    // Each source is compared with the copy SetFileOf maps it to, so a missing or different copy
    // fails under that source's path.
    for (const std::wstring& source : sources)
        EXPECT_EQ(testkit::ReadFileBytes(source), testkit::ReadFileBytes(engine::SetFileOf(set, source)))
            << platform::ToUtf8(source);
}

// Only this drive is searched.
void SearchOnly(selection::CategorySet& set, const std::wstring& drive) {
    // A one-entry disk list limits the search to the given root.
    set.diskList = {{1, drive}};
}

}  // namespace

TEST(BackupPages, QuickPersonalAndAdvancedBackupsMakeTheirSetsAndListThem) {
    const std::wstring source = testkit::CleanTestDrive(L'F');
    const std::wstring sets = testkit::CleanTestDrive(L'E') + L"Sets\\";
    // Six files in four folders, so each case picks a different subset, by category or by ticks.
    testkit::WriteTree(source, {{L"photos\\a.jpg", "jpeg bytes"},
                                {L"photos\\deep\\b.PNG", std::string(150'000, 'p')},
                                {L"music\\c.mp3", std::string(300'000, 'm')},
                                {L"docs\\d.txt", "plain text"},
                                {L"docs\\e.pdf", "pdf"},
                                {L"other\\f.xyz", "unknown"}});
    const std::wstring f = source;
    struct Case {
        const char* what;
        int page;
        int mode;
        std::wstring name;
        std::vector<std::wstring> expected;
        std::wstring categoryLine;  // a line of the search's summary; none on the advanced page
    };
    // Each case opens the page that backs up its selection (2, 4 or 6) with its own scan mode. The
    // advanced case expects exactly the ticked files, including one of an unknown type.
    const Case cases[] = {
        {"quick", 2, 1, L"Quick", {f + L"photos\\a.jpg", f + L"photos\\deep\\b.PNG", f + L"music\\c.mp3"}, L"Photos : 2 ("},
        {"personal",
         4,
         5,
         L"Personal",
         {f + L"photos\\a.jpg", f + L"photos\\deep\\b.PNG", f + L"docs\\d.txt", f + L"docs\\e.pdf"},
         L"Documents : 2 ("},
        {"advanced", 6, 2, L"Advanced", {f + L"docs\\d.txt", f + L"other\\f.xyz"}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::wstring> expected = c.expected;
        RunPage(
            c.page,
            [&](app::ApplicationData& data) {
                SearchOnly(data.quickSet, source);
                SearchOnly(data.personalSet, source);
                // Reset follows SetMode, as in the application's own handlers.
                data.scanJob->SetMode(c.mode);
                data.scanJob->Reset();
                // The advanced page's ticks: one file of docs, all of other.
                selection::ContentFolder docs{f + L"docs", selection::ContentState::Partial, {}, {L"d.txt"}};
                selection::ContentFolder other{f + L"other", selection::ContentState::Whole};
                // The root is partial and holds two children: the partial docs folder, with only
                // d.txt, and the whole other folder.
                data.backupTree.LoadContent({{f, selection::ContentState::Partial, {docs, other}, {}}});
                // Default filters, so no filter hides a file the case expects.
                data.filters = selection::FilterSet{};
            },
            [&](const Control& frame) {
                // Page 6 runs no search, so only idleness is awaited there.
                ASSERT_TRUE(c.page == 6 ? WaitIdle(frame) : WaitSearched(frame));
                if (!c.categoryLine.empty()) {
                    const Control lines = frame.Find(L"listbox_categories");
                    ASSERT_TRUE(WaitFor("the search's summary", [&] { return lines.RowCount() > 0; }));
                    bool found = false;
                    for (int row = 0; row < lines.RowCount(); ++row)
                        found = found || lines.RowText(row).starts_with(c.categoryLine);
                    EXPECT_TRUE(found) << platform::ToUtf8(lines.RowText(0));
                    // The count text must be package string 1317 filled with the expected number,
                    // e.g. 3 in the quick case.
                    EXPECT_EQ(platform::FillFormat(Text(1317), {std::to_wstring(expected.size())}),
                              frame.Find(L"view_filenum").Text());
                }
                StartBackup(frame, sets, c.name);
                const Result done = CloseResult(frame);
                const std::wstring& result = done.text;
                EXPECT_TRUE(done.notSaved.empty());
                EXPECT_NE(std::wstring::npos, result.find(Text(65))) << platform::ToUtf8(result);
                // In the quick case, 10 + 150000 + 300000 = 450010 bytes in 3 files go into
                // package string 1324.
                uint64_t bytes = 0;
                for (const std::wstring& path : expected) bytes += testkit::ReadFileBytes(path).size();
                const std::wstring sentence =
                    platform::FillFormat(Text(1324), {std::to_wstring(expected.size()), platform::ByteSizeText(bytes)});
                EXPECT_NE(std::wstring::npos, result.find(sentence))
                    << platform::ToUtf8(result);
                EXPECT_EQ(c.name, frame.Find(L"edit_backup_name").Text()) << "the name is trimmed";

                // Home shows the new set.
                frame.Find(L"butn_Home").Click();
                const Control status = frame.Find(L"view_data");
                EXPECT_TRUE(WaitFor("home", [&] { return status.Visible(); }));
                // Home's status must differ from package string 227 once the set exists.
                EXPECT_NE(Text(227), status.Text());
            });
        // Checked after RunPage returns, when the frame and the engine are gone.
        const std::wstring set = sets + c.name;
        ExpectSetHolds(set, L'F', expected);
        EXPECT_TRUE(platform::FileExists(platform::JoinPath(set, engine::kSetMarkerName)));
        EXPECT_TRUE(Listed(set));
    }
}

TEST(BackupPages, QuickAndPersonalBackupsFromHomeThroughTheSelectionPages) {
    const std::wstring source = testkit::CleanTestDrive(L'F');
    const std::wstring sets = testkit::CleanTestDrive(L'E') + L"Sets\\";
    testkit::WriteTree(source, {{L"trip\\sea.jpg", std::string(70'000, 's')}, {L"notes.odt", "a letter"}});
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    struct Case {
        const wchar_t* tile;
        selection::SetIndex set;
        std::wstring name;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {L"chck_photosvideos", selection::SetIndex::Quick, L"From Home", {source + L"trip\\sea.jpg"}},
        {L"chck_personal", selection::SetIndex::Personal, L"Papers", {source + L"notes.odt", source + L"trip\\sea.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.tile));
        // The backup searches F: alone, as chosen in its options.
        const settings::SettingsStore store;
        settings::BackupSettingsStruct record = store.DefaultRecord();
        // 1u << ('F' - 'A') is 1 << 5 = 32, the bit of drive F alone.
        record.driveMask = 1u << (L'F' - L'A');
        record.driveMode = settings::kDrivesAsStored;
        // Written for this case's set before the program is started.
        ASSERT_TRUE(store.WriteBackupSettings(c.set, record));

        windowkit::Program program;
        const Control frame = program.MainWindow();
        ASSERT_TRUE(frame);
        // The home tile picks the set; Next leads to the search page, whose count the test then
        // waits for.
        frame.Find(c.tile).Click();
        const Control next = frame.WaitFor(L"butn_next");
        ASSERT_TRUE(next);
        next.Click();
        ASSERT_TRUE(frame.WaitFor(L"view_filenum"));
        ASSERT_TRUE(WaitSearched(frame));
        StartBackup(frame, sets, c.name);
        const Control dialog = program.WaitForDialog(L"butn_viewreport", kRunWaitMs);
        ASSERT_TRUE(dialog);
        EXPECT_NE(std::wstring::npos, dialog.Find(L"view_text").Text().find(Text(65)));
        dialog.Find(L"butn_ok").Click();
        EXPECT_TRUE(dialog.WaitGone());
        frame.Find(L"butn_Home").Click();
        const Control status = frame.Find(L"view_data");
        EXPECT_TRUE(WaitFor("home", [&] { return status.Visible(); }));
        EXPECT_NE(Text(227), status.Text());
        EXPECT_EQ(0u, program.Close());

        // The personal case also keeps the photo, as in the first test.
        ExpectSetHolds(sets + c.name, L'F', c.expected);
        EXPECT_TRUE(Listed(sets + c.name));
    }
}

// Options changed from the menu while the search page shows its result: the
// page searches again with them (small files left out now). The options
// written stay with this test.
TEST(BackupPages, TheSearchPageSearchesAgainAfterTheOptionsChange) {
    const std::wstring source = testkit::CleanTestDrive(L'F');
    testkit::WriteTree(source, {{L"trip\\sea.jpg", std::string(70'000, 's')}});
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    // Snapshots the user data folder; on scope exit it deletes the folder and writes the snapshot
    // back, undoing the options this test saves. `folder` is declared first, so it is set before
    // `files` reads it.
    struct UserDataKeeper {
        const std::wstring folder = config::Config().userDataFolder;
        const std::vector<testkit::FileSpec> files = testkit::ReadTree(folder);
        ~UserDataKeeper() {
            testkit::DeleteTree(folder);
            testkit::WriteTree(folder, files);
        }
    } keeper;
    const settings::SettingsStore store;
    settings::BackupSettingsStruct record = store.DefaultRecord();
    record.driveMask = 1u << (L'F' - L'A');
    record.driveMode = settings::kDrivesAsStored;
    ASSERT_TRUE(store.WriteBackupSettings(selection::SetIndex::Quick, record));

    windowkit::Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    frame.Find(L"chck_photosvideos").Click();
    frame.WaitFor(L"butn_next").Click();
    ASSERT_TRUE(frame.WaitFor(L"view_filenum"));
    ASSERT_TRUE(WaitSearched(frame));
    const Control count = frame.Find(L"view_filenum");
    // The first count, to tell a new search's result from the old one.
    const std::wstring found = count.Text();

    // Menu item 0 of Menu1 opens the options dialog, which is identified by its folder tree.
    program.ChooseMenuItem(frame.Find(L"Menu1"), 0);
    const Control options = program.WaitForDialog(L"tree_select_folder");
    ASSERT_TRUE(options);
    // The exclude filter is clicked only when it is off, since a click toggles it.
    if (!options.Find(L"chck_exclude_filter").Checked()) options.Find(L"chck_exclude_filter").Click();
    options.Find(L"sizeedt").SetText(L"100");
    options.Find(L"butn_Ok").Click();
    ASSERT_TRUE(options.WaitGone());
    // The page must search again by itself: the count changes without any click on the page.
    EXPECT_TRUE(WaitFor("the page to search again", [&] { return !count.Text().empty() && count.Text() != found; },
                        kRunWaitMs))
        << platform::ToUtf8(count.Text());
    EXPECT_TRUE(WaitIdle(frame));
    EXPECT_EQ(0u, program.Close());
}

TEST(BackupPages, AdvancedBackupFromHomeThroughTheFolderTree) {
    const std::wstring source = testkit::CleanTestDrive(L'F');
    const std::wstring sets = testkit::CleanTestDrive(L'E') + L"Sets\\";
    testkit::WriteTree(source, {{L"docs\\d.txt", "ticked"}, {L"docs\\skip.txt", "not ticked"}, {L"other\\f.xyz", "ticked"}});
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    ASSERT_TRUE(selection::SaveFilterLists({1, {}, {}}));  // no filter: every ticked file

    windowkit::Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    frame.Find(L"chck_Ebackup").Click();
    frame.Find(L"chck_AdBackup").WaitVisible();
    frame.Find(L"chck_AdBackup").Click();
    const Control tree = frame.WaitFor(L"tree_select_folder");
    ASSERT_TRUE(tree);
    // The tree's top-level items are the drives; the F: one is found by its text.
    const std::vector<std::wstring> drives = tree.TreeChildren(nullptr);
    const auto drive = std::find_if(drives.begin(), drives.end(),
                                    [](const std::wstring& name) { return name.find(L"F:") != std::wstring::npos; });
    ASSERT_NE(drive, drives.end());
    constexpr int kTicked = 2;
    for (const std::vector<std::wstring>& path : {std::vector<std::wstring>{*drive, L"other"},
                                                  std::vector<std::wstring>{*drive, L"docs", L"d.txt"}}) {
        HTREEITEM item = nullptr;
        // Items appear as folders expand, so each one is polled for; the lambda stores the found
        // handle in `item`.
        ASSERT_TRUE(WaitFor("the tree to list " + platform::ToUtf8(path.back()),
                            [&] { return (item = tree.TreeItem(path)) != nullptr; }));
        // A click on the state image ticks the item; the test waits for state image kTicked.
        tree.ClickTreeStateImage(item);
        ASSERT_TRUE(WaitFor("the tick", [&] { return tree.TreeItemStateImage(item) == kTicked; }));
    }
    frame.Find(L"butn_next").Click();
    ASSERT_TRUE(frame.WaitFor(L"butn_backup"));
    StartBackup(frame, sets, L"Ticked");
    const Control dialog = program.WaitForDialog(L"butn_viewreport", kRunWaitMs);
    ASSERT_TRUE(dialog);
    EXPECT_NE(std::wstring::npos, dialog.Find(L"view_text").Text().find(Text(65)));
    dialog.Find(L"butn_ok").Click();
    EXPECT_TRUE(dialog.WaitGone());
    EXPECT_EQ(0u, program.Close());

    // skip.txt, left unticked in docs, must be absent.
    ExpectSetHolds(sets + L"Ticked", L'F', {source + L"docs\\d.txt", source + L"other\\f.xyz"});
    EXPECT_TRUE(Listed(sets + L"Ticked"));
}

TEST(BackupPages, ATakenNameIsOfferedNumberedAndTooLittleSpaceStartsNothing) {
    const std::wstring source = testkit::CleanTestDrive(L'F');
    const std::wstring sets = testkit::CleanTestDrive(L'E') + L"Sets\\";
    testkit::WriteTree(source, {{L"a.jpg", "a"}});
    // A folder named Taken already exists at the destination, so a later run must offer another
    // name.
    testkit::WriteTree(sets, {{L"Taken\\", ""}});
    // A sparse video larger than the destination's volume.
    testkit::WriteTree(source, {{L"huge\\", ""}});
    {
        const platform::UniqueHandle huge{CreateFileW((source + L"huge\\film.mp4").c_str(), GENERIC_WRITE, 0, nullptr,
                                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
        LARGE_INTEGER size{};
        // 1 << 42 bytes is 4 TiB. The size is set by moving the end of the file, so creating it
        // writes no data.
        size.QuadPart = 1LL << 42;
        ASSERT_TRUE(SetFilePointerEx(huge.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(huge.get()));
    }
    const auto searchF = [&](app::ApplicationData& data) {
        SearchOnly(data.quickSet, source);
        data.scanJob->SetMode(1);
        data.scanJob->Reset();
    };
    // The catalogue count before the run, to show that the refused run adds none.
    const size_t listedBefore = engine::ListLocalCatalogues().size();

    RunPage(2, searchF, [&](const Control& frame) {
        ASSERT_TRUE(WaitSearched(frame));
        StartBackup(frame, sets, L"Big");
        const Control message = WaitForDialog(frame, L"butn_ok");
        ASSERT_TRUE(message);
        // The refusal is a plain message with package string 61, and the progress control cata_113
        // never appears.
        EXPECT_EQ(Text(61), message.Find(L"view_text").Text());
        message.Find(L"butn_ok").Click();
        EXPECT_TRUE(message.WaitGone());
        EXPECT_TRUE(WaitIdle(frame));
        EXPECT_FALSE(frame.Find(L"cata_113").Visible()) << "no run started";
    });
    EXPECT_FALSE(platform::FolderExists(sets + L"Big"));
    EXPECT_EQ(listedBefore, engine::ListLocalCatalogues().size());

    // Removing the huge file lets the later runs fit.
    testkit::DeleteTree(source + L"huge");
    // Held open without sharing: the run cannot read it and says why.
    testkit::WriteTree(source, {{L"locked.jpg", "busy"}});
    // Share mode 0 keeps the file locked for as long as this handle lives, which covers both runs
    // below.
    const platform::UniqueHandle locked{CreateFileW((source + L"locked.jpg").c_str(), GENERIC_READ, 0, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    ASSERT_TRUE(locked.valid());
    // Declined runs first and leaves no Taken0, so both runs are offered the same name.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        RunPage(2, searchF, [&](const Control& frame) {
            ASSERT_TRUE(WaitSearched(frame));
            StartBackup(frame, sets, L"Taken");
            const Control question = WaitForDialog(frame, L"butn_yes");
            ASSERT_TRUE(question);
            const std::wstring asked = question.Find(L"view_text").Text();
            // The question names the taken folder and the proposed Taken0.
            EXPECT_EQ(platform::FillFormat(Text(122), {L"Taken", L"Taken0"}), asked);
            question.Find(accept ? L"butn_yes" : L"butn_no").Click();
            EXPECT_TRUE(question.WaitGone());
            if (accept) {
                const Result done = CloseResult(frame);
                // Package string 1325 is filled with 1, the one-byte size of a.jpg, and 1.
                EXPECT_NE(std::wstring::npos, done.text.find(platform::FillFormat(
                                                  Text(1325), {L"1", platform::ByteSizeText(1), L"1"})))
                    << platform::ToUtf8(done.text);
                // The not-saved row gives the file name, reason string 1901 in parentheses, and
                // the source folder without its trailing backslash.
                EXPECT_EQ(std::vector<std::wstring>{L"locked.jpg  (" + Text(1901) + L")  " +
                                                    platform::WithoutTrailingBackslash(source)},
                          done.notSaved);
            }
            EXPECT_TRUE(WaitIdle(frame));
        });
        // Declined leaves no Taken0 and no catalogue entry; accepted leaves both, holding only
        // a.jpg.
        EXPECT_EQ(accept, platform::FolderExists(sets + L"Taken0"));
        EXPECT_EQ(accept, Listed(sets + L"Taken0"));
        if (accept) ExpectSetHolds(sets + L"Taken0", L'F', {source + L"a.jpg"});
    }
}

TEST(BackupPages, StopDuringALargeFileLeavesNoSetAndNoCatalogue) {
    const std::wstring source = testkit::CleanTestDrive(L'F');
    const std::wstring sets = testkit::CleanTestDrive(L'E') + L"Sets\\";
    testkit::WriteTree(source, {{L"a.jpg", "a"}});
    {
        // Sparse: quick to make, slow enough to copy that the stop comes
        // during it.
        const platform::UniqueHandle large{CreateFileW((source + L"large.mp4").c_str(), GENERIC_WRITE, 0, nullptr,
                                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
        LARGE_INTEGER size{};
        // 3 << 30 is 3 GiB.
        size.QuadPart = 3LL << 30;
        ASSERT_TRUE(SetFilePointerEx(large.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(large.get()));
    }
    const size_t listedBefore = engine::ListLocalCatalogues().size();
    RunPage(
        2,
        [&](app::ApplicationData& data) {
            SearchOnly(data.quickSet, source);
            data.scanJob->SetMode(1);
            data.scanJob->Reset();
        },
        [&](const Control& frame) {
            ASSERT_TRUE(WaitSearched(frame));
            StartBackup(frame, sets, L"Stopped");
            // The stop button appears once the run starts.
            const Control stop = frame.WaitFor(L"butn_unBurn");
            ASSERT_TRUE(stop);
            EXPECT_FALSE(frame.Find(L"butn_Home").Enabled()) << "the frame is locked while running";
            const Control percent = frame.Find(L"view_percent");
            // A percent above zero shows that copying has begun before the stop is pressed.
            EXPECT_TRUE(WaitFor("some progress", [&] { return percent.Text() != L"0%"; }, kRunWaitMs));
            stop.Click();
            const Control question = WaitForDialog(frame, L"butn_yes");
            ASSERT_TRUE(question);
            // Stopping asks first; the question is package string 44.
            EXPECT_EQ(Text(44), question.Find(L"view_text").Text());
            question.Find(L"butn_yes").Click();
            const ULONGLONG stopped = GetTickCount64();
            EXPECT_TRUE(WaitIdle(frame));
            // How long the stop takes is printed, not asserted.
            std::printf("stop honoured in %llu ms\n", GetTickCount64() - stopped);
            EXPECT_EQ(Text(743), frame.Find(L"view_status").Text());
            EXPECT_TRUE(frame.Find(L"butn_Home").Enabled());
        });
    // A stopped run leaves neither the set folder nor a new catalogue entry.
    EXPECT_FALSE(platform::FolderExists(sets + L"Stopped"));
    EXPECT_EQ(listedBefore, engine::ListLocalCatalogues().size());
}

TEST(BackupPages, ProgressSaysWhatIsDoneHowFastAndHowLongIsLeft) {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    // Progress with 10 files and 100 MiB in total. In the middle cases the given percent differs
    // from the byte share, to show which one the texts use.
    const auto counts = [](uint32_t filesDone, uint64_t bytesDone, int32_t percent) {
        engine::BackupProgress progress;
        progress.filesDone = filesDone;
        progress.filesTotal = 10;
        progress.bytesDone = bytesDone;
        progress.bytesTotal = 100 << 20;
        progress.percent = percent;
        return progress;
    };
    // 2 of 10 files and 4 MiB of 100 MiB, as the second case reports them.
    const std::wstring done = platform::FillFormat(Text(1320), {L"2", L"10", platform::ByteSizeText(4 << 20),
                                                                platform::ByteSizeText(100 << 20)});
    // 4 MiB in 4 s is 1 MiB per second.
    const std::wstring speed = platform::FillFormat(Text(1321), {platform::ByteSizeText(1 << 20)});
    struct Case {
        const char* what;
        engine::BackupProgress counts;
        double seconds;
        int percent;  // by bytes, not by files
        std::wstring detail;
    };
    // In the second case, 4 MiB of 100 MiB gives 4 % although the progress says 20, and below 5 %
    // the detail ends with counts and speed. In the third case, 50 MiB in 50 s leaves 50 MiB at 1
    // MiB/s, and the detail is expected to end with string 1322 filled with 1.
    const Case cases[] = {
        {"at the start", counts(0, 0, 0), 0, 0, L""},
        {"before 5 %: no time left yet", counts(2, 4 << 20, 20), 4, 4, done + L"   " + speed},
        {"after 5 %", counts(2, 50 << 20, 20), 50, 50, L"   " + platform::FillFormat(Text(1322), {L"1"})},
        {"the end", counts(10, 100 << 20, 100), 100, 100, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::ProgressTexts texts = ui::MakeProgressTexts(c.counts, c.seconds);
        EXPECT_EQ(c.percent, texts.percent);
        EXPECT_EQ(std::to_wstring(c.percent) + L"%", texts.percentText);
        // An empty detail means the case checks only the percent.
        if (!c.detail.empty()) {
            EXPECT_TRUE(texts.detail.ends_with(c.detail)) << platform::ToUtf8(texts.detail);
        }
    }
    // At 100 % the detail must not contain package string 1323.
    EXPECT_EQ(std::wstring::npos, ui::MakeProgressTexts(counts(10, 100 << 20, 100), 100).detail.find(Text(1323)))
        << "no time left once everything is done";
}
