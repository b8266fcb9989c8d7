// The screen tour: brings up every screen of the program through its windows
// and saves a picture of each (run by tools/screen-tour.sh on a private
// display; not a test). One screen is one row of kScreens below: a file
// name, the program to start, and the steps from its first window to the
// screen. A walk fails like a test when its screen does not come up.
#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "engine/manifest/manifest.h"
#include "platform/filetime.h"
#include "platform/guid.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "schedule/run/run_record.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_notification.h"
#include "schedule/scheduled_project.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;

struct Screen {
    const char* file;                                          // docs/screens/<file>.png
    const wchar_t* arguments;                                  // for the program
    std::function<void(Program&, const Control& frame)> walk;  // from the main window to the screen
    const wchar_t* program = L"LmrBackup.exe";                 // in the program folder, else in the tests' folder
    std::function<void()> prepare = nullptr;                   // before the program starts
    std::function<void()> restore = nullptr;                   // after the picture
};

// Scheduled projects in every state the history page shows, made once in the
// tour's profile: on, off, running (its running event set here), not
// completed, and missed (a due time passed long after the project was made,
// without a run). The monitor is kept from starting, so nothing runs by itself.
void MakeSchedules() {
    static bool made = false;
    if (made) return;
    made = true;
    static const platform::NamedMutex noMonitor(schedule::MonitorWindowIdentity().className + L"$", true);
    static const testkit::TempFolder root;
    const std::wstring source = root / L"Documents", sets = root / L"Backups";
    std::vector<testkit::FileSpec> files;
    for (int i = 0; i < 2000; ++i) files.push_back({L"letters\\letter" + std::to_wstring(i) + L".txt", std::string(32768, 'x')});
    testkit::WriteTree(source, files);
    CoInitialize(nullptr);
    const std::wstring program = testkit::ProgramFolder();
    config::SetConfiguration(config::ResolveConfiguration(program, platform::JoinPath(program, L"LmrBackup.exe")));

    SYSTEMTIME now{};
    GetLocalTime(&now);
    const auto daysAgo = [&](int days, WORD hour) {
        SYSTEMTIME t = platform::ToSystemTime(platform::FromTicks(platform::ToTicks(platform::ToFileTime(now)) -
                                                                  days * 86'400 * platform::kTicksPerSecond));
        t.wHour = hour;
        t.wMinute = t.wSecond = t.wMilliseconds = 0;
        return platform::ToSystemTime(platform::ToFileTime(t));
    };
    const SYSTEMTIME yesterday = daysAgo(1, 5);
    struct Row {
        const wchar_t* name;
        schedule::ScheduleChoice choice;
        SYSTEMTIME lastRun;
        int32_t result;
        bool running, off, madeLongAgo, ranWhenDue = false;
    } rows[] = {
        {L"Family Photos", {schedule::kDaily, yesterday, 0}, {}, 0, false, false, false, true},
        {L"Music", {schedule::kMonthly, daysAgo(0, 21), 0}, {}, 0, false, true, false},
        {L"Documents", {schedule::kWeekly, daysAgo(0, 20), 3}, daysAgo(7, 20), 0, true, false, false},
        {L"Tax Papers", {schedule::kWeekly, yesterday, yesterday.wDayOfWeek}, yesterday, 1, false, false, false},
        {L"Videos", {schedule::kWeekly, yesterday, yesterday.wDayOfWeek}, daysAgo(8, 5), 0, false, false, true},
    };
    static std::vector<platform::UniqueHandle> runningEvents;
    for (const Row& row : rows) {
        project::ProjectRecord record;
        record.projectId = *platform::NewGuid();
        record.projectName = row.name;
        record.destType = 1;
        record.destPath = sets;
        if (schedule::SaveTreeProject(record, project::ContentTreeFromDriveRoot({source, project::ContentState::Whole}),
                                      row.choice) != schedule::ProjectSaveResult::Saved)
            continue;
        schedule::ScheduleFile file;
        if (!file.Load()) continue;
        schedule::ScheduleNode node = file.Enumerate().back();
        if (row.lastRun.wYear) {
            node.lastRunTime = row.lastRun;
            node.lastResult = row.result;
        }
        if (row.ranWhenDue) {
            const std::optional<SYSTEMTIME> due = schedule::LastDueTime(node, now);
            if (due) node.lastRunTime = platform::ToSystemTime(platform::FromTicks(
                         platform::ToTicks(platform::ToFileTime(*due)) + 42 * platform::kTicksPerSecond));
        }
        node.enabled = row.off ? 0 : 1;
        (void)file.AddOrReplace(node);
        (void)file.Save();
        if (row.madeLongAgo) {
            platform::UniqueHandle project(CreateFileW(node.projectFile, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, 0, nullptr));
            FILETIME utc{};
            GetSystemTimeAsFileTime(&utc);
            utc = platform::FromTicks(platform::ToTicks(utc) - 30ULL * 86'400 * platform::kTicksPerSecond);
            SetFileTime(project.get(), &utc, nullptr, nullptr);
        }
        if (row.running) {
            runningEvents.emplace_back(CreateEventW(nullptr, TRUE, TRUE, platform::GuidToText(record.projectId).c_str()));
        }
    }
}

// The history page with the schedules above, and a row picked.
void OpenHistory(Program&, const Control& frame) {
    frame.Find(L"chck_Ebackup").Click();
    frame.Find(L"chck_schedule").WaitVisible();
    frame.Find(L"chck_schedule").Click();
    const Control list = frame.WaitFor(L"listview_history");
    windowkit::WaitFor("the scheduled backups", [&] { return list.RowCount() >= 5; });
}

// The row of `name` on the history page selected.
Control PickSchedule(const Control& frame, const std::wstring& name) {
    const Control list = frame.Find(L"listview_history");
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.RowText(row) == name) list.SelectRow(row);
    }
    return list;
}

// The edit page of a schedule, under the clock of the prepared locale.
void EditSchedule(Program& program, const Control& frame) {
    OpenHistory(program, frame);
    PickSchedule(frame, L"Tax Papers");
    windowkit::WaitFor("the edit button", [&] { return frame.Find(L"butn_edit").Enabled(); });
    frame.Find(L"butn_edit").Click();
    frame.WaitFor(L"butn_ok").WaitVisible();
}

// The user's clock set to 24 hours for the program started next, and put
// back after the picture.
struct SavedValue {
    std::wstring name, value;
    bool present;
};
std::vector<SavedValue>& SavedClock() {
    static std::vector<SavedValue> saved;
    return saved;
}
constexpr wchar_t kInternational[] = L"Control Panel\\International";

void SetTwentyFourHourClock() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternational, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    SavedClock().clear();
    for (const auto& [name, value] : {std::pair<std::wstring, std::wstring>{L"iTime", L"1"}, {L"sTimeFormat", L"HH:mm:ss"},
                                      {L"sShortTime", L"HH:mm"}, {L"iTLZero", L"1"}}) {
        wchar_t old[80] = {};
        DWORD size = sizeof(old);
        const bool present = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
                             ERROR_SUCCESS;
        SavedClock().push_back({name, old, present});
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
}

void RestoreClock() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternational, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    for (const SavedValue& value : SavedClock()) {
        if (value.present) {
            RegSetValueExW(key, value.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.value.c_str()),
                           static_cast<DWORD>((value.value.size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key, value.name.c_str());
        }
    }
    RegCloseKey(key);
}

// A tile of the home panel opened; the page (or a placeholder) shows.
auto OpenTile(const wchar_t* group, const wchar_t* tile) {
    return [group, tile](Program&, const Control& frame) {
        frame.Find(group).Click();
        frame.Find(tile).WaitVisible();
        frame.Find(tile).Click();
        frame.Find(L"displaylayer").WaitVisible();
    };
}

// The sets the backup set list shows: three at their place (in C:\\Backups),
// one whose disk is not connected, and a damaged catalogue.
void WriteListedSets() {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
    testkit::DeleteTree(engine::LocalCatalogueFolder());
    struct Set {
        const wchar_t* name;
        const wchar_t* folder;
        int64_t size;
        WORD year, month, day, hour, minute;
        const wchar_t* comment;
    };
    const Set sets[] = {
        {L"Family Photos", L"C:\\Backups\\Family Photos", 4'823'449'600, 2026, 12, 6, 19, 42,
         L"Every photo of 2026 before the phone was replaced."},
        {L"Documents", L"C:\\Backups\\Documents", 218'734'592, 2026, 11, 29, 8, 5, L"Tax papers and letters."},
        {L"Old Laptop", L"E:\\Backups\\Old Laptop", 96'187'392'000, 2026, 10, 14, 21, 30,
         L"Everything from the old laptop, on the blue external disk."},
        {L"Music", L"C:\\Backups\\Music", 12'884'901'888, 2026, 9, 2, 17, 15, L""},
    };
    for (const Set& set : sets) {
        engine::BackupSetRecord record;
        record.projectName = set.name;
        record.saveTo = set.folder;
        record.totalSize = set.size;
        record.comment = set.comment;
        const SYSTEMTIME time{set.year, set.month, 0, set.day, set.hour, set.minute};
        FILETIME stamp{};
        SystemTimeToFileTime(&time, &stamp);
        record.backupTime = static_cast<int64_t>(platform::ToTicks(stamp));
        record.guid = platform::GuidToText(platform::NewGuid().value_or(GUID{}));
        record.destDozFile = platform::JoinPath(set.folder, L"261206194200.DOZ");
        if (set.folder[0] == L'C') {
            (void)platform::CreateFolderTree(set.folder);
            (void)engine::WriteCatalogue(record, record.destDozFile);
        }
        (void)engine::WriteCatalogue(record, engine::NewCatalogueName(engine::LocalCatalogueFolder()).value_or(L""));
    }
    testkit::WriteFileBytes(platform::JoinPath(engine::LocalCatalogueFolder(), L"260801120000.DOZ"), "<BACKUPSET");
}

// No set listed yet.
void WriteNoSets() {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
    testkit::DeleteTree(engine::LocalCatalogueFolder());
}

// The backup set list opened from the home panel in one of its modes.
Screen BackupList(const char* file, bool restore, int rows = 5) {
    return {file, L"",
            [restore, rows](Program& program, const Control& frame) {
                if (restore) {
                    frame.Find(L"chck_restore").Click();
                    frame.Find(L"chck_restorefromhd").WaitVisible();
                    frame.Find(L"chck_restorefromhd").Click();
                } else {
                    frame.Find(L"butn_details").Click();
                }
                const Control dialog = program.WaitForDialog(L"butn_browsebackup");
                if (rows == 0) {
                    dialog.Find(L"view_empty").WaitVisible();
                    return;
                }
                // The absent set chosen, so that its notice shows.
                windowkit::WaitFor("the listed sets", [&] { return dialog.Find(L"folder_source").RowCount() == rows; });
                dialog.Find(L"folder_source").SelectRow(restore ? 2 : 0);
            },
            L"LmrBackup.exe", rows == 0 ? WriteNoSets : WriteListedSets};
}

// A page's button (reached from a home tile) opens a dialog that holds `dialogControl`.
auto OpenPageDialog(const wchar_t* tile, const wchar_t* button, const wchar_t* dialogControl) {
    return [=](Program& program, const Control& frame) {
        OpenTile(L"chck_Ebackup", tile)(program, frame);
        frame.WaitFor(button).Click();
        program.WaitForDialog(dialogControl);
    };
}

// The options dialog from the menu, showing the panel of `radio`.
auto OpenOptions(const wchar_t* radio, const wchar_t* panel) {
    return [=](Program& program, const Control& frame) {
        program.ChooseMenuItem(frame.Find(L"Menu1"), 0);
        const Control options = program.WaitForDialog(L"tree_select_folder");
        options.Find(radio).Click();
        options.Find(panel).WaitVisible();
    };
}

// The advanced page with its tree partly ticked: the first drive open, its
// "windows" folder ticked, then opened and its "system32" unticked.
void PartlyTickedTree(Program& program, const Control& frame) {
    OpenTile(L"chck_Ebackup", L"chck_AdBackup")(program, frame);
    const Control tree = frame.WaitFor(L"tree_select_folder");
    const std::vector<std::wstring> roots = tree.TreeChildren(nullptr);
    ASSERT_FALSE(roots.empty());
    const auto listed = [&](const std::vector<std::wstring>& path) {
        HTREEITEM item = nullptr;
        windowkit::WaitFor("the tree to list " + platform::ToUtf8(path.back()),
                           [&] { return (item = tree.TreeItem(path)) != nullptr; });
        return item;
    };
    tree.ClickTreeStateImage(listed({roots[0], L"windows"}));
    tree.ClickTreeStateImage(listed({roots[0], L"windows", L"system32"}));
    tree.SelectTreeItem(tree.TreeItem({roots[0]}));  // the drive and its partly ticked folders in view
    windowkit::WaitFor("the count to end", [&] {
        return frame.Find(L"view_filenum").Text().find(L"Selected") != std::wstring::npos;
    });
}

// The installer (beside the tests' folder) moved on by its Next button until
// that button reads `label`.
Screen SetupPage(const char* file, std::vector<const wchar_t*> labels) {
    return {file, L"",
            [labels](Program&, const Control& wizard) {
                const Control next(GetDlgItem(wizard.hwnd(), IDOK));
                for (const wchar_t* label : labels) {
                    next.Click();
                    windowkit::WaitFor("the installer's " + platform::ToUtf8(label) + " button", [&] {
                        return next.Text() == label && next.Enabled();
                    }, 120000);
                }
            },
            L"..\\Setup.exe"};
}

// An answer of the update tool to the description file "C:\LmrTour\update.txt"
// holding `content` ("{installed}" stands for the installed version; none: no file).
Screen UpdateAnswer(const char* file, std::string content) {
    auto prepare = [content] {
        const std::wstring path = L"C:\\LmrTour\\update.txt";
        CreateDirectoryW(L"C:\\LmrTour", nullptr);
        DeleteFileW(path.c_str());
        if (content.empty()) return;
        std::string text = content;
        const std::string installed = platform::ToUtf8(platform::ReadVersionString(
            platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe"), L"FileVersion"));
        if (const size_t at = text.find("{installed}"); at != std::string::npos) text.replace(at, 11, installed);
        testkit::WriteFileBytes(path, text);
    };
    return {file, L"/Description:C:\\LmrTour\\update.txt",
            [](Program&, const Control& answer) { answer.Find(L"view_text").WaitVisible(); },
            L"..\\program\\uFreshen.exe", prepare};
}

// A message dialog of the shell gallery (a text number and its flag word).
Screen Message(const char* file, const wchar_t* arguments) {
    return {file, arguments, [](Program& program, const Control&) { program.WaitForDialog(L"view_text"); },
            L"shell_gallery.exe"};
}

// The backup screens' files: C:\LmrTour\source, C:\LmrTour\sets.
constexpr wchar_t kTourSource[] = L"C:\\LmrTour\\source\\";
constexpr wchar_t kTourSets[] = L"C:\\LmrTour\\sets\\";

void MakeTourFiles(const std::vector<testkit::FileSpec>& files) {
    testkit::DeleteTree(L"C:\\LmrTour");
    testkit::WriteTree(kTourSource, files);
}

// A sparse video of `bytes`: made at once, copied for a while.
void MakeSparseVideo(const std::wstring& path, long long bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    size.QuadPart = bytes;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

// The listed sets, "Family Photos" and "Music" with their saved files and
// manifests. Since the run, one photo of "Family Photos" went missing, one
// changed and one was cut short; "Music" holds a large video, so its check
// is still under way when its picture is taken. "Documents" has no manifest,
// or one its files match.
void WriteVerifiableSets(bool documentsVerifiable) {
    WriteListedSets();
    const auto writeSet = [](const std::wstring& set, const std::vector<testkit::FileSpec>& files) {
        engine::Manifest manifest;
        for (const testkit::FileSpec& file : files) {
            testkit::WriteFileBytes(engine::SetFileOf(set, file.path), file.content);
            engine::ChecksumStream checksum;
            checksum.Add(file.content.data(), file.content.size());
            manifest.files.push_back({file.path, file.content.size(), {}, {}, 0, checksum.Finish(), {}});
        }
        (void)engine::WriteManifest(set, manifest);
    };
    const std::wstring photos = L"C:\\Backups\\Family Photos", pictures = L"C:\\Users\\Anna\\Pictures\\2026\\";
    std::vector<testkit::FileSpec> saved;
    for (const wchar_t* name : {L"beach.jpg", L"birthday.jpg", L"garden.jpg", L"grandma.jpg", L"party.png",
                                L"snow.jpg", L"zoo.jpg"})
        saved.push_back({pictures + name, std::string(60'000, static_cast<char>(name[0]))});
    writeSet(photos, saved);
    DeleteFileW(engine::SetFileOf(photos, pictures + L"beach.jpg").c_str());
    testkit::WriteFileBytes(engine::SetFileOf(photos, pictures + L"garden.jpg"), std::string(60'000, 'x'));
    testkit::WriteFileBytes(engine::SetFileOf(photos, pictures + L"party.png"), std::string(20'000, 'p'));

    const std::wstring music = L"C:\\Backups\\Music", video = L"C:\\Users\\Anna\\Music\\concert.mp4";
    writeSet(music, {{L"C:\\Users\\Anna\\Music\\song.mp3", std::string(300'000, 'm')}});
    engine::Manifest manifest = engine::ReadManifest(music).value_or(engine::Manifest{});
    MakeSparseVideo(engine::SetFileOf(music, video), 6LL << 30);
    manifest.files.push_back({video, 6ULL << 30, {}, {}, 0, {}, {}});
    (void)engine::WriteManifest(music, manifest);
    if (!documentsVerifiable) return;
    std::vector<testkit::FileSpec> letters;
    for (int n = 1; n <= 24; ++n)
        letters.push_back({L"C:\\Users\\Anna\\Documents\\letter " + std::to_wstring(n) + L".docx",
                           std::string(20'000 + n, 'l')});
    writeSet(L"C:\\Backups\\Documents", letters);
}

// The check of a listed set from the set list in details mode: under way, or its result.
Screen VerifyScreen(const char* file, int row, bool running, bool documentsVerifiable = false) {
    return {file, L"",
            [row, running](Program& program, const Control& frame) {
                frame.Find(L"butn_details").Click();
                const Control list = program.WaitForDialog(L"butn_browsebackup");
                windowkit::WaitFor("the listed sets", [&] { return list.Find(L"folder_source").RowCount() == 5; });
                list.Find(L"folder_source").SelectRow(row);
                list.Find(L"butn_verify").Click();
                if (!running) {
                    program.WaitForDialog(L"view_result", 60000);
                    return;
                }
                const Control percent = program.WaitForDialog(L"view_percent").Find(L"view_percent");
                windowkit::WaitFor("some progress", [&] { return percent.Text() != L"0%"; }, 60000);
            },
            L"LmrBackup.exe", [documentsVerifiable] { WriteVerifiableSets(documentsVerifiable); }};
}

// The quick backup's search page once its search ended, then "Back Up Now"
// into the tour's sets folder.
void BackUpFromSearchPage(const Control& frame, const wchar_t* name) {
    const Control count = frame.WaitFor(L"view_filenum");
    windowkit::WaitFor("the search to end", [&] { return !count.Text().empty(); }, 60000);
    frame.Find(L"edit_harddisc_folder").SetText(kTourSets);
    frame.Find(L"edit_backup_name").SetText(name);
    frame.Find(L"butn_backup").Click();
}

// Held open without sharing while the result screen is made, so the run
// lists it as not saved.
HANDLE g_lockedFile = nullptr;

const Screen kScreens[] = {
    {"home-backup", L"", nullptr},
    {"home-restore", L"",
     [](Program&, const Control& frame) {
         frame.Find(L"chck_restore").Click();
         frame.Find(L"restore").WaitVisible();
     }},
    {"quick-backup", L"", OpenTile(L"chck_Ebackup", L"chck_photosvideos")},
    {"personal-backup", L"", OpenTile(L"chck_Ebackup", L"chck_personal")},
    {"advanced-backup", L"", PartlyTickedTree},
    {"schedule-backup", L"", OpenHistory, L"LmrBackup.exe", MakeSchedules},
    {"schedule-edit-12h", L"", EditSchedule, L"LmrBackup.exe", MakeSchedules},
    {"schedule-step", L"",
     [](Program& program, const Control& frame) {
         OpenHistory(program, frame);
         frame.Find(L"butn_photo").Click();
         frame.WaitFor(L"butn_next").Click();
         frame.WaitFor(L"butn_finish").WaitVisible();
     },
     L"LmrBackup.exe", MakeSchedules},
    {"schedule-tree", L"",
     [](Program& program, const Control& frame) {
         OpenHistory(program, frame);
         frame.Find(L"butn_AdBackup").Click();
         const Control tree = frame.WaitFor(L"tree_select_folder");
         windowkit::WaitFor("the drives", [&] { return !tree.TreeChildren(nullptr).empty(); });
         frame.Find(L"rado_incrementalbackup").Click();
     },
     L"LmrBackup.exe", MakeSchedules},
    {"schedule-run", L"",
     [](Program& program, const Control& frame) {
         OpenHistory(program, frame);
         PickSchedule(frame, L"Family Photos");
         windowkit::WaitFor("the back-up-now button", [&] { return frame.Find(L"butn_backupnow").Enabled(); });
         frame.Find(L"butn_backupnow").Click();
         windowkit::WaitFor("the copying", [&] {
             const std::wstring percent = frame.Find(L"view_percent").Text();
             return frame.Find(L"butn_unBurn").Enabled() && !percent.empty() && percent != L"0%";
         });
     },
     L"LmrBackup.exe", MakeSchedules},
    {"quick-file-types", L"", OpenPageDialog(L"chck_photosvideos", L"butn_photo", L"listview_filetypes")},
    {"category-new", L"", OpenPageDialog(L"chck_personal", L"butn_addcatg", L"FileTypeList")},
    {"category-edit", L"", OpenPageDialog(L"chck_personal", L"butn_editcatg", L"FileTypeList")},
    {"category-new-format", L"",
     [](Program& program, const Control& frame) {
         OpenPageDialog(L"chck_personal", L"butn_addcatg", L"FileTypeList")(program, frame);
         program.WaitForDialog(L"FileTypeList").Find(L"butn_newformat").Click();
         program.WaitForDialog(L"edit_extension_desc");
     }},
    {"options-quick", L"", OpenOptions(L"rado_1", L"cata_quickbackup")},
    {"options-personal", L"", OpenOptions(L"rado_3", L"cata_simplebackup")},
    {"options-filters", L"", OpenOptions(L"rado_2", L"cata_advancebackup")},
    {"about", L"",
     [](Program& program, const Control& frame) {
         program.ChooseMenuItem(frame.Find(L"Menu1"), 7);
         program.WaitForDialog(L"view2");
     }},
    {"menu", L"",
     [](Program& program, const Control& frame) {
         const size_t before = windowkit::TopWindows(program.processId()).size();
         frame.Find(L"Menu1").Click();
         windowkit::WaitFor("the menu", [&] { return windowkit::TopWindows(program.processId()).size() > before; });
         // The second item lit, as the arrow keys leave it.
         program.PressKey(VK_DOWN);
         program.PressKey(VK_DOWN);
     }},
    // The keyboard's focus on a tile, moved there with the arrow keys.
    {"home-keyboard", L"",
     [](Program& program, const Control& frame) {
         frame.Find(L"chck_photosvideos").PressKey(VK_RIGHT);
         windowkit::WaitFor("the focus on a tile", [&] { return program.Focused().name() == L"chck_personal"; });
     }},
    // The pointer over a tile.
    {"home-hover", L"",
     [](Program&, const Control& frame) {
         const RECT tile = frame.Find(L"chck_AdBackup").ScreenRect();
         SetCursorPos((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2);
     }},
    BackupList("backup-list-details", false),
    BackupList("backup-list-restore", true),
    BackupList("backup-list-empty", true, 0),
    VerifyScreen("verify-running", 3, true),
    VerifyScreen("verify-problems", 0, false),
    VerifyScreen("verify-not-verifiable", 1, false),
    VerifyScreen("verify-good", 1, false, true),
    {"backup-searching", L"/Page:2 /Source:Z:\\usr\\share\\",
     [](Program&, const Control& frame) { (void)frame.WaitFor(L"butn_stopscan"); }, L"shell_gallery.exe"},
    {"backup-running", L"/Page:2 /Source:C:\\LmrTour\\source\\",
     [](Program&, const Control& frame) {
         BackUpFromSearchPage(frame, L"Holiday photos");
         const Control percent = frame.Find(L"view_percent");
         windowkit::WaitFor("some progress", [&] { return percent.Visible() && percent.Text() != L"0%"; }, 60000);
     },
     L"shell_gallery.exe",
     [] {
         MakeTourFiles({{L"Pictures\\beach.jpg", std::string(40'000, 'b')}, {L"Videos\\", ""}});
         MakeSparseVideo(std::wstring(kTourSource) + L"Videos\\holiday.mp4", 6LL << 30);
     }},
    {"backup-result", L"/Page:2 /Source:C:\\LmrTour\\source\\",
     [](Program& program, const Control& frame) {
         BackUpFromSearchPage(frame, L"Family");
         program.WaitForDialog(L"butn_viewreport", 60000);
     },
     L"shell_gallery.exe",
     [] {
         MakeTourFiles({{L"Pictures\\garden.jpg", std::string(120'000, 'g')},
                        {L"Pictures\\party.png", std::string(80'000, 'p')},
                        {L"Music\\song.mp3", std::string(300'000, 'm')},
                        {L"Pictures\\open in editor.jpg", "busy"}});
         g_lockedFile = CreateFileW((std::wstring(kTourSource) + L"Pictures\\open in editor.jpg").c_str(),
                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
     }},
    SetupPage("setup-welcome", {}),
    SetupPage("setup-folder", {L"&Install"}),
    SetupPage("setup-progress", {L"&Install", L"&Next >"}),
    SetupPage("setup-finish", {L"&Install", L"&Next >", L"&Finish"}),
    UpdateAnswer("update-up-to-date", "[Update]\nVersion={installed}\nAddress=https://velmora.example/lumenar/download\n"),
    UpdateAnswer("update-newer", "[Update]\nVersion=1.2.0.0\nAddress=https://velmora.example/lumenar/download\n"),
    UpdateAnswer("update-unreadable", ""),
    Message("message-question", L"/Message:44 /Flags:3026"),
    Message("message-report", L"/Message:65 /Flags:B081"),
    Message("message-error", L"/Message:61 /Flags:7011"),
    // Last: the program started under a 24-hour clock.
    {"schedule-edit-24h", L"", EditSchedule, L"LmrBackup.exe",
     [] {
         MakeSchedules();
         SetTwentyFourHourClock();
     },
     RestoreClock},
};

// The screen area of every window the program shows.
RECT AreaOf(const Program& program) {
    RECT area{};
    for (HWND window : windowkit::TopWindows(program.processId())) {
        RECT rect{};
        GetWindowRect(window, &rect);
        UnionRect(&area, &area, &rect);
    }
    return area;
}

// Writes the screen's `area` as a 24-bit bitmap file.
bool SaveScreenArea(const RECT& area, const std::wstring& path) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER header{sizeof(header), width, height, 1, 24, BI_RGB};
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    testkit::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(&file), sizeof(file)) +
                                      std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + pixels);
    return true;
}

class Tour : public testing::TestWithParam<Screen> {};

TEST_P(Tour, Screen) {
    const Screen& screen = GetParam();
    wchar_t out[MAX_PATH] = {};
    ASSERT_TRUE(GetEnvironmentVariableW(L"LMR_TOUR_OUT", out, MAX_PATH)) << "LMR_TOUR_OUT names the output folder";
    const std::wstring folder =
        lstrcmpiW(screen.program, L"LmrBackup.exe") == 0 ? testkit::ProgramFolder() : platform::ModuleFolder();
    if (screen.prepare) screen.prepare();
    struct Restore {
        std::function<void()> action;
        ~Restore() {
            if (action) action();
        }
    } restore{screen.restore};
    Program program(platform::JoinPath(folder, screen.program), screen.arguments);
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    if (screen.walk) screen.walk(program, frame);
    ASSERT_FALSE(testing::Test::HasFailure());
    Sleep(1000);  // painting settles
    EXPECT_TRUE(SaveScreenArea(AreaOf(program), platform::JoinPath(out, platform::FromUtf8(screen.file) + L".bmp")));
}

INSTANTIATE_TEST_SUITE_P(Screens, Tour, testing::ValuesIn(kScreens), [](const testing::TestParamInfo<Screen>& info) {
    std::string name = info.param.file;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
});

}  // namespace
