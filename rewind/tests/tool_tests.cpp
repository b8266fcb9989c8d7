// The quick-restore tool as a program: started the way scripts start it
// (/F, /To, /All or /Only, /Conflict, /Quiet), judged by its exit code and the
// files it leaves; and its window, driven from outside the way a user clicks it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "engine/manifest/manifest.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "rewind/app/window_ids.h"
#include "rewind/arguments.h"
#include "tests/support/testkit.h"

namespace quickrestore {
namespace {

constexpr wchar_t kCatalogueName[] = L"121212150000.DOZ";
const uint64_t kSavedTime = 132'000'000'000'000'000ULL;

std::wstring ToolPath() {
    return platform::JoinPath(testkit::ProgramFolder(), L"uRewind.exe");
}

int RunTool(const std::wstring& arguments) {
    const auto code = platform::StartProgram(ToolPath(), arguments, true);
    EXPECT_TRUE(code.has_value());
    return code ? static_cast<int>(*code) : -1;
}

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

void SetLastWrite(const std::wstring& path, uint64_t ticks) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(SetFileTime(file, &time, &time, &time));
    CloseHandle(file);
    SetFileAttributesW(path.c_str(), attributes);
}

// The tool run as a script runs it: its exit code, and what it printed.
int RunToolForOutput(const std::wstring& arguments, std::string& output) {
    testkit::TempFolder folder;
    const std::wstring outputFile = folder / L"output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    platform::UniqueHandle file(CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.valid());
    std::wstring commandLine = Quoted(ToolPath()) + L" " + arguments;
    STARTUPINFOW startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = file.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(ToolPath().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        ADD_FAILURE() << "uRewind.exe did not start";
        return -1;
    }
    CloseHandle(started.hThread);
    const platform::UniqueHandle process(started.hProcess);
    EXPECT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    file.reset();
    output = testkit::ReadFileBytes(outputFile);
    return static_cast<int>(code);
}

// The files a backup of E:\Data leaves in a set, below the set's "E" folder.
const std::vector<testkit::FileSpec> kSaved = {
    {L"Data\\J\u00FCrgen \u65E5\u672C\\\u00E9t\u00E9.jpg", "photo bytes"},
    {L"Data\\a\\b\\c\\deep.txt", "deep"},
    {L"Data\\readonly.txt", "read only", FILE_ATTRIBUTE_READONLY},
    {L"Data\\hidden.ini", "hidden", FILE_ATTRIBUTE_HIDDEN},
    {L"Data\\empty.dat", ""},
    {L"Data\\Sub\\exact.bin", std::string(10240, '\x5A')},
};

// Writes a set of kSaved at `setFolder` with its catalogue; returns the
// catalogue path. `adjust` changes the record before it is written.
std::wstring WriteSet(const std::wstring& setFolder,
                      const std::function<void(engine::BackupSetRecord&)>& adjust = {}) {
    for (const testkit::FileSpec& entry : kSaved) {
        const std::wstring path = platform::JoinPath(setFolder, L"E\\" + entry.path);
        testkit::WriteTree(setFolder, {{L"E\\" + entry.path, entry.content, entry.attributes}});
        SetLastWrite(path, kSavedTime);
    }
    const std::wstring catalogue = platform::JoinPath(setFolder, kCatalogueName);
    engine::BackupSetRecord record;
    record.projectName = platform::FileNameOf(setFolder);
    record.saveTo = setFolder;
    record.destDozFile = catalogue;
    record.comment = L"Before the move";
    if (adjust) adjust(record);
    EXPECT_TRUE(engine::WriteCatalogue(record, catalogue));
    return catalogue;
}

// The manifest the run leaves beside the catalogue of a set of kSaved.
void WriteManifest(const std::wstring& setFolder) {
    engine::Manifest manifest;
    for (const testkit::FileSpec& entry : kSaved) {
        engine::ChecksumStream checksum;
        checksum.Add(entry.content.data(), entry.content.size());
        manifest.files.push_back({L"E:\\" + entry.path, entry.content.size(), {}, {}, 0, checksum.Finish(), {}});
    }
    ASSERT_TRUE(engine::WriteManifest(setFolder, manifest));
}

void ExpectRestored(const std::wstring& root) {
    for (const testkit::FileSpec& entry : kSaved) {
        const std::wstring path = platform::JoinPath(root, entry.path);
        SCOPED_TRACE(testing::PrintToString(path));
        EXPECT_EQ(testkit::ReadFileBytes(path), entry.content);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ((uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
                  kSavedTime);
        constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
        EXPECT_EQ(data.dwFileAttributes & kKept, entry.attributes & kKept);
    }
}

TEST(QuickRestoreTool, RestoresIntoAFolderAndToTheOriginalPlaces) {
    (void)testkit::CleanTestDrive(L'E');
    const std::wstring catalogue = WriteSet(testkit::CleanTestDrive(L'F') + L"Sets\\Set 1");
    testkit::TempFolder target;

    EXPECT_EQ(RunTool(L"/F:" + Quoted(catalogue) + L" /To:" + Quoted(target.path()) + L" /All"), kExitAllRestored);
    ExpectRestored(target / L"E");

    EXPECT_EQ(RunTool(L"/F:" + Quoted(catalogue) + L" /All /Quiet"), kExitAllRestored);
    ExpectRestored(L"E:\\");

    // A second run over what is there: skipped files are the user's choice, not a failure.
    EXPECT_EQ(RunTool(L"/F:" + Quoted(catalogue) + L" /All /Quiet /Conflict:skip"), kExitAllRestored);
    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'F');
}

TEST(QuickRestoreTool, OnlyAPrefixKeepingBothAndAMovedSet) {
    testkit::TempFolder place;
    const std::wstring catalogue = WriteSet(place / L"old place");
    testkit::TempFolder target;
    testkit::WriteTree(target.path(), {{L"E\\Data\\Sub\\exact.bin", "already here"}});
    // The set moved after it was made: its catalogue still names the old
    // place, and the tool goes by where the catalogue is now.
    ASSERT_TRUE(MoveFileW((place / L"old place").c_str(), (place / L"moved").c_str()));
    const std::wstring moved = platform::JoinPath(place / L"moved", kCatalogueName);

    EXPECT_EQ(RunTool(L"/F:" + Quoted(moved) + L" /To:" + Quoted(target.path()) +
                      L" /Only:\"E:\\Data\\Sub\" /Conflict:keep /Quiet"),
              kExitAllRestored);
    EXPECT_EQ(testkit::ReadFileBytes(target / L"E\\Data\\Sub\\exact.bin"), "already here");
    EXPECT_EQ(testkit::ReadFileBytes(target / L"E\\Data\\Sub\\exact (1).bin"), std::string(10240, '\x5A'));
    EXPECT_EQ(testkit::ReadTree(target.path()).size(), 5u);  // E\, E\Data\, E\Data\Sub\ and the two files
}

TEST(QuickRestoreTool, FindsASetWhoseDiskCameBackUnderAnotherLetter) {
    // The set was made on the disk that was E: then; that disk is F: now and
    // carries the identity the catalogue recorded for E:. E: has no identity.
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring f = testkit::CleanTestDrive(L'F');
    const GUID disk{0x1234abcd, 0x11, 0x22, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::string identity("\x14\0\0\0", 4);
    identity.append(reinterpret_cast<const char*>(&disk), sizeof disk);
    testkit::WriteFileBytes(f + L"VelDeviceInfo", identity);
    WriteSet(f + L"Sets\\Holiday", [&](engine::BackupSetRecord& record) {
        record.saveTo = e + L"Sets\\Holiday";
        record.destDozFile = e + L"Sets\\Holiday\\" + kCatalogueName;
        record.driveTable[L'E' - L'A'] = disk;
    });
    testkit::TempFolder target;

    EXPECT_EQ(RunTool(L"/F:" + Quoted(e + L"Sets\\Holiday\\" + kCatalogueName) + L" /To:" + Quoted(target.path()) +
                      L" /All /Quiet"),
              kExitAllRestored);
    ExpectRestored(target / L"E");
    EXPECT_FALSE(platform::FileExists(e + L"VelDeviceInfo")) << "looking a disk up never writes an identity";
    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'F');
}

TEST(QuickRestoreTool, VerifyAndRestoreNameACopyDamagedInTheSetAndCannotVouchForASetWithoutManifest) {
    testkit::TempFolder place;
    const std::wstring catalogue = WriteSet(place / L"set");
    WriteManifest(place / L"set");
    const std::wstring verify = L"/F:" + Quoted(catalogue) + L" /Verify";
    std::string output;
    EXPECT_EQ(RunToolForOutput(verify, output), kExitAllGood) << output;
    testkit::TempFolder target;
    const std::wstring restore = L"/F:" + Quoted(catalogue) + L" /All /Conflict:overwrite /To:" + Quoted(target.path());
    EXPECT_EQ(RunToolForOutput(restore, output), kExitAllRestored) << output;
    EXPECT_NE(output.find("6 restored files were checked against the backup's checksums: all match"),
              std::string::npos)
        << output;

    // One byte of a saved copy changes; the size stays.
    const std::wstring copy = engine::SetFileOf(place / L"set", L"E:\\Data\\Sub\\exact.bin");
    std::string bytes = testkit::ReadFileBytes(copy);
    bytes[5000] = 'x';
    testkit::WriteFileBytes(copy, bytes);
    EXPECT_EQ(RunToolForOutput(verify, output), kExitSomeNotGood);
    EXPECT_NE(output.find("E:\\Data\\Sub\\exact.bin -- changed"), std::string::npos) << output;
    EXPECT_NE(output.find("6 of 6 files checked: 5 as saved"), std::string::npos) << output;
    EXPECT_EQ(RunToolForOutput(verify + L" /Quiet", output), kExitSomeNotGood);
    EXPECT_TRUE(output.empty()) << output;
    // The restore writes the damaged data, and says it does not match.
    EXPECT_EQ(RunToolForOutput(restore, output), kExitSomeNotRestored);
    EXPECT_NE(output.find("does not match the backup: E:\\Data\\Sub\\exact.bin"), std::string::npos) << output;
    EXPECT_NE(output.find("6 restored files were checked against the backup's checksums: 1 do not match"),
              std::string::npos)
        << output;

    ASSERT_TRUE(DeleteFileW(engine::ManifestPathOf(place / L"set").c_str()));
    EXPECT_EQ(RunToolForOutput(verify, output), kExitNotVerifiable);
    EXPECT_NE(output.find("cannot be verified"), std::string::npos) << output;
    EXPECT_EQ(RunToolForOutput(restore, output), kExitAllRestored);
    EXPECT_NE(output.find("could not be checked"), std::string::npos) << output;
}

TEST(QuickRestoreTool, UnusableCommandLinesChangeNothing) {
    testkit::TempFolder place;
    const std::wstring catalogue = WriteSet(place / L"set");
    testkit::TempFolder target;
    const std::wstring f = L"/F:" + Quoted(catalogue) + L" /Quiet ";
    const std::wstring to = L" /To:" + Quoted(target.path());
    for (const std::wstring& arguments : {
             f + L"/All /Conflict:always" + to, f + L"/All /Replace" + to, f + L"/All /Only:E:\\Data" + to,
             L"/F:" + Quoted(place / L"no such.DOZ") + L" /Quiet /All" + to, f + L"/Only:\"E:\\Nothing here\"" + to,
             f + L"/All /To:" + Quoted(place / L"set\\inside"),
             L"/F:" + Quoted(place / L"set\\E\\Data\\empty.dat") + L" /Quiet /All" + to,  // not a catalogue
         }) {
        EXPECT_EQ(RunTool(arguments), kExitUnusable) << testing::PrintToString(arguments);
    }
    EXPECT_TRUE(testkit::ReadTree(target.path()).empty());
    EXPECT_FALSE(platform::FolderExists(place / L"set\\inside"));
}

// A top-level window of `process` of the class `className` owned by `owner`
// (null: none), waited for up to ten seconds.
HWND WaitForWindow(DWORD process, const wchar_t* className, HWND owner) {
    struct Search {
        DWORD process;
        const wchar_t* className;
        HWND owner;
        HWND found = nullptr;
    } search{process, className, owner};
    for (int attempt = 0; attempt < 200 && !search.found; ++attempt) {
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* wanted = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t name[64] = {};
                GetClassNameW(window, name, ARRAYSIZE(name));
                if (owner != wanted->process || GetWindow(window, GW_OWNER) != wanted->owner) return TRUE;
                if (std::wstring_view(name) != wanted->className) return TRUE;
                wanted->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(50);
    }
    return search.found;
}

// The texts of a message box's static controls, once it has shown them (the
// number of the text control differs between systems).
std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    for (int attempt = 0; attempt < 100 && text.empty(); ++attempt) {
        if (attempt > 0) Sleep(50);
        EnumChildWindows(
            box,
            [](HWND child, LPARAM data) -> BOOL {
                wchar_t name[32] = {}, line[512] = {};
                GetClassNameW(child, name, ARRAYSIZE(name));
                if (platform::EqualsNoCase(name, L"Static") && GetWindowTextW(child, line, ARRAYSIZE(line)) > 0)
                    *reinterpret_cast<std::wstring*>(data) += line;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
    }
    return text;
}

// Waits up to ten seconds for control `id` of another process's `window` to
// show a text that starts with `start` (the window may still be filling itself).
bool WaitForText(HWND window, int id, std::wstring_view start) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        wchar_t text[256] = {};
        HWND control = GetDlgItem(window, id);
        if (control && GetWindowTextW(control, text, ARRAYSIZE(text)) > 0 && std::wstring_view(text).starts_with(start))
            return true;
        Sleep(50);
    }
    return false;
}

// The tool started with its window; ended by force if a test leaves it running.
struct ToolProcess {
    explicit ToolProcess(const std::wstring& arguments) {
        std::wstring commandLine = Quoted(ToolPath()) + L" " + arguments;
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(ToolPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &started))
            return;
        CloseHandle(started.hThread);
        handle.reset(started.hProcess);
        id = started.dwProcessId;
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;
    ~ToolProcess() {
        if (handle && WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT) TerminateProcess(handle.get(), 99);
    }
    platform::UniqueHandle handle;
    DWORD id = 0;
};

TEST(QuickRestoreTool, TheWindowRestoresWhatIsTickedAndSaysSo) {
    testkit::TempFolder place;
    const std::wstring catalogue = WriteSet(place / L"set");
    WriteManifest(place / L"set");
    testkit::TempFolder target;
    ToolProcess process(L"/F:" + Quoted(catalogue) + L" /To:" + Quoted(target.path()) + L" /Conflict:keep");
    ASSERT_TRUE(process.handle) << "uRewind.exe did not start";

    HWND window = WaitForWindow(process.id, kWindowClassName, nullptr);
    ASSERT_NE(window, nullptr);
    // Once the window has filled its tree (it counts the ticks last), the first
    // folder below E:\Data where the tree opens ("a", one file) is unticked
    // with the space bar (the key, then its character).
    ASSERT_TRUE(WaitForText(window, IdTicked, L"6 of 6 files ticked"));
    HWND tree = GetDlgItem(window, IdTree);
    PostMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(tree, WM_CHAR, L' ', 0);
    EXPECT_TRUE(WaitForText(window, IdTicked, L"5 of 6 files ticked"));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IdRestore, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IdRestore)));
    // The restore ends with a summary over the window.
    HWND summary = WaitForWindow(process.id, L"#32770", window);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(MessageBoxText(summary), L"All 5 files were restored.\n\n"
                                       L"5 restored files were checked against the backup's checksums: all match.");
    PostMessageW(summary, WM_COMMAND, IDOK, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.handle.get(), 10000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.handle.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(platform::FolderExists(target / L"E\\Data\\a"));
    EXPECT_EQ(testkit::ReadFileBytes(target / L"E\\Data\\Sub\\exact.bin"), std::string(10240, '\x5A'));
}

TEST(QuickRestoreTool, AnUnreadableCatalogueLeadsBackToTheFileDialog) {
    testkit::TempFolder place;
    testkit::WriteFileBytes(place / L"damaged.DOZ", "<BACKUPSET><BACKUP GUID=");
    ToolProcess process(L"/F:" + Quoted(place / L"damaged.DOZ"));
    ASSERT_TRUE(process.handle) << "uRewind.exe did not start";

    HWND error = WaitForWindow(process.id, L"#32770", nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(MessageBoxText(error).find(L"damaged.DOZ"), std::wstring::npos);
    PostMessageW(error, WM_COMMAND, IDOK, 0);
    // The next dialog of the tool is the file dialog, asking for another catalogue.
    HWND files = nullptr;
    for (int attempt = 0; attempt < 200 && !files; ++attempt) {
        HWND shown = WaitForWindow(process.id, L"#32770", nullptr);
        if (shown && shown != error && IsWindowVisible(shown)) files = shown;
        if (!files) Sleep(50);
    }
    ASSERT_NE(files, nullptr) << "the tool ended instead of asking again";
    wchar_t title[128] = {};
    GetWindowTextW(files, title, ARRAYSIZE(title));
    EXPECT_STREQ(title, L"Open the catalogue of a backup set");
    PostMessageW(files, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(WaitForSingleObject(process.handle.get(), 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.handle.get(), &exitCode);
    EXPECT_EQ(exitCode, static_cast<DWORD>(kExitUnusable));
}

// The crafted set, made on the host inside the build folder.
std::wstring CraftedSetFolder() {
    std::wstring path = platform::JoinPath(testkit::BuildFolder(), platform::FromUtf8(LMR_CRAFTED_SET_BUILD_PATH));
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// Names leading out of the target are refused, a link to a file outside the
// set is not followed, and of two names that differ only in case the second
// never overwrites the first, whatever the conflict rule.
TEST(QuickRestoreTool, CraftedEntriesAreRefusedAndNothingIsOverwritten) {
    const std::wstring set = CraftedSetFolder();
    if (!platform::FolderExists(set)) GTEST_SKIP() << "the crafted set is made on the host of the test prefix";
    for (const wchar_t* rule : {L"skip", L"overwrite"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(rule)));
        testkit::TempFolder outer;
        const std::wstring target = outer / L"a\\b\\target";
        EXPECT_EQ(RunTool(L"/F:" + Quoted(platform::JoinPath(set, kCatalogueName)) + L" /To:" + Quoted(target) +
                          L" /All /Quiet /Conflict:" + rule),
                  kExitSomeNotRestored);
        std::vector<testkit::FileSpec> written = testkit::ReadTree(outer.path());
        std::erase_if(written, [](const testkit::FileSpec& entry) { return entry.path.back() == L'\\'; });
        ASSERT_EQ(written.size(), 2u);
        // One of the case twins, with its own content; the other is reported.
        EXPECT_TRUE(platform::EqualsNoCase(written[0].path, L"a\\b\\target\\C\\Data\\case.txt"));
        EXPECT_EQ(written[0].content, written[0].path.ends_with(L"Case.txt") ? "upper" : "lower");
        EXPECT_EQ(written[1].path, L"a\\b\\target\\C\\Data\\good.txt");
    }
}

}  // namespace
}  // namespace quickrestore
