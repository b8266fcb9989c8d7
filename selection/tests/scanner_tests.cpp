/*
 * Tests the selection scanner: folder exclusion rules, category and option filtering, the
 * archive-bit incremental rule, skip reports for overlong paths, unreadable folders and directory
 * links, the threaded scan job with its window messages, and the file-list report. Most tests
 * build a DriveFixture, write a tree under the cleaned test drive E:, and call ScanFolder through
 * a ScanContext that points at the fixture's category set, filters, folders and stop flag. Files
 * flattens a ScanResult into sorted paths relative to the drive, so expectations compare as plain
 * vectors. ArchiveStore and the context's lister hook stand in for attribute reads and folder
 * listings the test system cannot supply.
 */
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <set>

#include "platform/file_attributes.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "selection/scanner.h"
#include "tests/support/testkit.h"

using namespace selection;

namespace {

// Builds a leaf type node: a description node with its tick state, whose extensions
// ParseExtensionList then fills from a comma list such as L"*.JPG,*.JPEG".
TypeNode FileType(std::wstring_view description, std::wstring_view list, bool selected = true) {
    TypeNode node = MakeDescriptionNode(description, selected);
    ParseExtensionList(list, node);
    return node;
}

// Photos (JPG, JPEG; raw NEF unticked) and music (MP3), on drive E: only.
CategorySet MediaSet() {
    CategorySet set;
    CategoryTree photos{MakeDescriptionNode(L"Photos", true)};
    // Raw is built unticked, so .nef files stay out even though the Photos category itself is
    // ticked.
    photos.category.children = {FileType(L"Pictures", L"*.JPG,*.JPEG"), FileType(L"Raw", L"*.NEF", false)};
    CategoryTree music{MakeDescriptionNode(L"Music", true)};
    music.category.children = {FileType(L"Songs", L"*.MP3")};
    // This order makes Photos category 0 and Music category 1, which the tests check against
    // ScannedFile::category and the statistics vector.
    set.categories = {photos, music};
    set.diskList = {{1, L"E:\\"}, {0, L"F:\\"}};
    return set;
}

// Gives content of exactly the requested size, so size limits can be hit to the byte, e.g. 10239
// against 10240 around the 10 KB small-file limit.
std::string Bytes(size_t size) {
    return std::string(size, 'x');
}

// Every selected file below the drive, relative and sorted.
std::vector<std::wstring> Files(const ScanResult& result, const std::wstring& root) {
    std::vector<std::wstring> files;
    for (const ScannedFolder& folder : result.folders) {
        // A reported folder must hold at least one selected file; folders with nothing selected
        // must not appear in the result.
        EXPECT_FALSE(folder.files.empty());
        // Assumes every scanned path starts with root and keeps only the part after it.
        for (const ScannedFile& file : folder.files) files.push_back(file.path.substr(root.size()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Each test gets a freshly cleaned E: root. Contexts returned by Context hold pointers into these
// members, so the fixture must outlive every scan made with them.
struct DriveFixture {
    std::wstring root = testkit::CleanTestDrive(L'E');
    CategorySet set = MediaSet();
    FilterSet filters;
    ScanFolders folders;
    std::atomic<bool> stop{false};

    // With fullBackup true the archive bit is ignored; with false only files whose bit is set are
    // taken, as the incremental test shows.
    ScanContext Context(const ScanRules& rules = {}, bool fullBackup = true) {
        ScanContext context;
        context.set = &set;
        context.filters = &filters;
        context.mode = 1;
        context.fullBackup = fullBackup;
        context.rules = rules;
        context.folders = &folders;
        context.stop = &stop;
        return context;
    }
    ScanResult Scan(const ScanRules& rules = {}, bool fullBackup = true) {
        ScanResult result;
        // ScanFolder returns true for a completed walk even when entries were skipped; skips are
        // reported in result.skipped instead.
        EXPECT_TRUE(ScanFolder(Context(rules, fullBackup), root, result));
        return result;
    }
};

// Attributes of the incremental rule, kept by the test: Wine never clears the
// archive bit.
class ArchiveStore final : public platform::FileAttributeStore {
public:
    // Paths in this set read as having a clear archive bit; every other path reads as having it
    // set.
    std::set<std::wstring> archived;  // files whose archive bit is clear
    DWORD Read(const std::wstring& path, DWORD enumerated) override {
        // The enumerated attributes are kept except for the archive bit, which comes from the set
        // alone.
        return archived.count(path) ? (enumerated & ~FILE_ATTRIBUTE_ARCHIVE) : (enumerated | FILE_ATTRIBUTE_ARCHIVE);
    }
    // Reports success without storing anything, so a scanner clearing bits does not change later
    // reads.
    bool Write(const std::wstring&, DWORD) override { return true; }
};

// A directory symbolic link, or failing that a junction.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
    // Checks that the reparse attribute really appears on the new folder, not just that the
    // creating call returned success.
    const auto isLink = [&] {
        const DWORD attributes = GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    // Some systems report success without making the link: check it.
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2) && isLink()) return true;
    // Fallback: a junction is an empty directory that is then given a mount-point reparse point.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // Opening with backup semantics and FILE_FLAG_OPEN_REPARSE_POINT gives a handle to the
    // directory itself, which FSCTL_SET_REPARSE_POINT needs.
    platform::UniqueHandle handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return false;
    const std::wstring substitute = L"\\??\\" + target;
    // Follows the mount-point layout of REPARSE_DATA_BUFFER: tag, data length, a reserved word,
    // then byte offsets and lengths into paths, which holds the substitute name, a NUL, the print
    // name and a NUL. The zeroed buffer supplies both NULs and a substitute offset of 0.
    struct MountPoint {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset;
        WORD substituteLength;
        WORD printOffset;
        WORD printLength;
        wchar_t paths[512];
    } buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substituteLength = static_cast<WORD>(substitute.size() * 2);
    buffer.printOffset = static_cast<WORD>(buffer.substituteLength + 2);
    buffer.printLength = static_cast<WORD>(target.size() * 2);
    std::copy(substitute.begin(), substitute.end(), buffer.paths);
    std::copy(target.begin(), target.end(), buffer.paths + substitute.size() + 1);
    // The four offset and length words take 8 bytes and the two NULs 4, so the example gives 8 +
    // 24 + 16 + 4 = 52.
    buffer.dataLength = static_cast<WORD>(8 + buffer.substituteLength + buffer.printLength + 4);
    DWORD returned = 0;
    // The tag and the two length words before the data add 8 bytes, so the example passes a
    // 60-byte buffer.
    return DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, &buffer, buffer.dataLength + 8, nullptr, 0, &returned,
                           nullptr) &&
           isLink();
}

}  // namespace

TEST(ScanRules, FolderPrefixesAndRecycleBins) {
    ScanFolders folders;
    // Prefixes are held upper case with a trailing backslash. The cases show that matching ignores
    // case and covers subfolders, while Temporary does not match because the backslash ends the
    // prefix.
    folders.exclusionPrefixes = {L"C:\\USERS\\ANN\\APPDATA\\LOCAL\\TEMP\\"};
    const struct {
        const wchar_t* folder;
        bool allowed;
        bool allowedWithoutBinRule;
    } cases[] = {
        {L"c:\\Users\\Ann\\AppData\\Local\\Temp\\", false, false},
        {L"C:\\Users\\Ann\\AppData\\Local\\Temp\\sub\\", false, false},
        {L"C:\\Users\\Ann\\AppData\\Local\\Temporary\\", true, true},
        {L"C:\\RECYCLER\\", false, true},
        {L"D:\\recycled\\S-1\\", false, true},
        {L"C:\\$Recycle.Bin\\", false, true},
        {L"X:\\DATA\\RECYCLER\\", true, true},
        {L"X:\\DATA\\$RECYCLE.BIN\\", true, true},
    };
    // The third argument switches the recycle-bin rule. Bins are refused only directly under a
    // drive root, including their subfolders as in D:\recycled\S-1\, while X:\DATA\RECYCLER
    // passes.
    for (const auto& c : cases) {
        EXPECT_EQ(IsFolderAllowed(c.folder, folders, true), c.allowed) << platform::ToUtf8(c.folder);
        EXPECT_EQ(IsFolderAllowed(c.folder, folders, false), c.allowedWithoutBinRule) << platform::ToUtf8(c.folder);
    }
    EXPECT_TRUE(MatchesPrefix(L"c:\\windows\\system32\\", L"C:\\WINDOWS\\"));
    EXPECT_FALSE(MatchesPrefix(L"C:\\WindowsApps\\", L"C:\\WINDOWS\\"));
    // An empty prefix never matches.
    EXPECT_FALSE(MatchesPrefix(L"C:\\a\\", L""));

    // Only junctions and links are left alone; cloud placeholders hold the user's files.
    EXPECT_TRUE(IsLinkFolder(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT));
    EXPECT_TRUE(IsLinkFolder(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK));
    EXPECT_FALSE(IsLinkFolder(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001A));  // cloud file
    // The tag counts only when the reparse attribute is set too.
    EXPECT_FALSE(IsLinkFolder(FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT));
}

TEST(ScanRules, TempFoldersOfEveryProfile) {
    // Profiles lie beside the test's redirected profile, as on today's systems.
    const std::wstring other = platform::JoinPath(testkit::TestRoot(), L"other");
    // Writes the empty temp and cache folders so that BuildScanFolders finds them in a profile
    // beside the test's own.
    testkit::WriteTree(other,
                       {{L"AppData\\Local\\Temp\\", ""}, {L"AppData\\Local\\Microsoft\\Windows\\INetCache\\", ""}});
    const ScanFolders folders = BuildScanFolders();
    const auto listed = [&](const std::wstring& path) {
        // Normalises the path the same way the prefixes are stored: upper case with a trailing
        // backslash.
        const std::wstring prefix = platform::ToUpper(platform::WithTrailingBackslash(path));
        return std::find(folders.exclusionPrefixes.begin(), folders.exclusionPrefixes.end(), prefix) !=
               folders.exclusionPrefixes.end();
    };
    EXPECT_TRUE(listed(*platform::SpecialFolder(CSIDL_INTERNET_CACHE, false)));
    EXPECT_TRUE(listed(other + L"\\AppData\\Local\\Temp"));
    EXPECT_TRUE(listed(other + L"\\AppData\\Local\\Microsoft\\Windows\\INetCache"));
    EXPECT_EQ(folders.windowsFolder, platform::ToUpper(platform::WindowsFolder()) + L"\\");
    EXPECT_FALSE(folders.programFolders.empty());
    testkit::DeleteTree(other);
}

TEST(Scanner, SelectsByCategoryOptionsAndFolderRules) {
    DriveFixture drive;
    testkit::WriteTree(drive.root, {
                                       {L"Photos\\a.jpg", Bytes(20000)},
                                       {L"Photos\\B.JPEG", Bytes(15000)},
                                       {L"Photos\\notes.txt", "t"},
                                       {L"Photos\\noext", "n"},
                                       {L"Photos\\raw.nef", "r"},
                                       {L"Photos\\protected.jpg", "p", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                                       {L"Set\\VelBackupedFlag", ""},
                                       {L"Set\\c.jpg", "c"},
                                       {L"Set\\Sub\\d.jpg", "d"},
                                       {L"RECYCLER\\e.jpg", "e"},
                                       {L"Data\\RECYCLER\\f.jpg", Bytes(10240)},
                                       {L"$RECYCLE.BIN\\g.jpg", "g"},
                                       {L"Cache\\h.jpg", "h"},
                                       {L"Win\\w.jpg", "w"},
                                       {L"System\\s.jpg", "s"},
                                       {L"Music\\small.mp3", Bytes(10239)},
                                       {L"Music\\big.mp3", Bytes(10240)},
                                   });
    // Hidden and system on the folder itself, so filterHiddenFiles keeps the walk out of it and
    // s.jpg stays out.
    ASSERT_TRUE(SetFileAttributesW(L"E:\\System", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Cache is excluded by prefix and Win as the Windows folder; files under 10 KB (10240 bytes)
    // are dropped, so small.mp3 at 10239 goes and big.mp3 and f.jpg at 10240 stay.
    drive.folders.exclusionPrefixes = {L"E:\\CACHE\\"};
    drive.folders.windowsFolder = L"E:\\WIN\\";
    drive.set.excludeWindowsFolder = 1;
    drive.set.excludeSmallFiles = 1;
    drive.set.smallFileSizeKB = 10;

    ScanRules rules;
    rules.filterHiddenFiles = true;
    const ScanResult result = drive.Scan(rules);
    // The one-byte jpgs all fall below the size limit, and notes.txt, noext and raw.nef are not
    // ticked types. Data\RECYCLER\f.jpg survives because that bin is not at the drive root.
    EXPECT_EQ(Files(result, drive.root), (std::vector<std::wstring>{L"Data\\RECYCLER\\f.jpg", L"Music\\big.mp3",
                                                                    L"Photos\\B.JPEG", L"Photos\\a.jpg"}));
    EXPECT_TRUE(result.skipped.empty());
    const ScanStatistics& statistics = result.statistics;
    ASSERT_EQ(statistics.categories.size(), 2u);
    EXPECT_EQ(statistics.categories[0].files, 3u);
    // a.jpg 20000 + B.JPEG 15000 + f.jpg 10240 gives 45240; adding big.mp3's 10240 gives the 55480
    // total.
    EXPECT_EQ(statistics.categories[0].bytes, 45240u);
    EXPECT_EQ(statistics.categories[1].files, 1u);
    EXPECT_EQ(statistics.categories[1].bytes, 10240u);
    EXPECT_EQ(statistics.totalFiles, 4u);
    EXPECT_EQ(statistics.totalBytes, 55480u);
    for (const ScannedFolder& folder : result.folders) {
        for (const ScannedFile& file : folder.files) {
            // A file's folder field is its containing folder with a trailing backslash.
            EXPECT_EQ(platform::FolderOf(file.path) + L"\\", folder.folder);
            EXPECT_EQ(file.category, platform::EndsWithNoCase(file.path, L".mp3") ? 1 : 0);
        }
    }

    // Without the marker and hidden-file rules, the set and the protected entries come in.
    rules = ScanRules{};
    rules.supportBackupedFlag = false;
    drive.set.excludeWindowsFolder = 0;
    drive.set.excludeSmallFiles = 0;
    // The root bins and Cache\h.jpg stay out here too, so the bin rule and exclusion prefixes do
    // not depend on these switches.
    EXPECT_EQ(Files(drive.Scan(rules), drive.root),
              (std::vector<std::wstring>{L"Data\\RECYCLER\\f.jpg", L"Music\\big.mp3", L"Music\\small.mp3",
                                         L"Photos\\B.JPEG", L"Photos\\a.jpg", L"Photos\\protected.jpg",
                                         L"Set\\Sub\\d.jpg", L"Set\\c.jpg", L"System\\s.jpg", L"Win\\w.jpg"}));
}

TEST(Scanner, IncrementalFollowsTheArchiveBit) {
    DriveFixture drive;
    testkit::WriteTree(drive.root, {{L"a.jpg", "a"}, {L"b.jpg", "b"}});
    ArchiveStore store;
    // The store replaces attribute reads for the whole process until it is reset to nullptr below.
    platform::SetFileAttributeStoreForTests(&store);
    store.archived = {drive.root + L"a.jpg"};
    // In an incremental scan a.jpg reads with a clear archive bit, so only b.jpg is taken.
    EXPECT_EQ(Files(drive.Scan({}, false), drive.root), std::vector<std::wstring>{L"b.jpg"});
    // A full backup ignores the bit and takes both files.
    EXPECT_EQ(Files(drive.Scan({}, true), drive.root), (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));
    store.archived.clear();  // the file changed: the system set the bit again
    EXPECT_EQ(Files(drive.Scan({}, false), drive.root), (std::vector<std::wstring>{L"a.jpg", L"b.jpg"}));
    // Restores real attribute reads for later tests.
    platform::SetFileAttributeStoreForTests(nullptr);
}

TEST(Scanner, ReportsWhatItCannotTake) {
    DriveFixture drive;
    // The folder name has 200 characters; the tree is sized so that only some of its entries fit.
    const std::wstring deep = L"Long\\" + std::wstring(200, L'd') + L"\\";
    const std::wstring longFile = deep + std::wstring(60, L'f') + L".jpg";
    const std::wstring longFolder = deep + std::wstring(70, L'g') + L"\\";
    // The long .txt is not a selected type, so it is neither taken nor reported; inside.jpg is not
    // reported on its own because its folder is skipped whole.
    testkit::WriteTree(drive.root, {{longFile, "x"},
                                    {deep + std::wstring(60, L'f') + L".txt", "not selected"},
                                    {longFolder + L"inside.jpg", "x"},
                                    {deep + L"short.jpg", "x"},
                                    {L"file.jpg", "x"}});
    const ScanResult result = drive.Scan();
    EXPECT_EQ(Files(result, drive.root), (std::vector<std::wstring>{deep + L"short.jpg", L"file.jpg"}));
    ASSERT_EQ(result.skipped.size(), 2u);
    std::set<std::wstring> skipped;
    for (const SkippedEntry& entry : result.skipped) {
        EXPECT_EQ(entry.reason, SkipReason::PathTooLong);
        skipped.insert(entry.path.substr(drive.root.size()));
    }
    EXPECT_EQ(skipped, (std::set<std::wstring>{longFile, longFolder}));

    // A folder that cannot be listed is reported with the system's error.
    ScanResult unreadable;
    // Passing a file as the folder makes the listing fail; the scan still returns true and records
    // one FolderUnreadable entry carrying the nonzero system error.
    EXPECT_TRUE(ScanFolder(drive.Context(), drive.root + L"file.jpg", unreadable));
    ASSERT_EQ(unreadable.skipped.size(), 1u);
    EXPECT_EQ(unreadable.skipped[0].reason, SkipReason::FolderUnreadable);
    EXPECT_NE(unreadable.skipped[0].error, 0u);
}

TEST(Scanner, NeverFollowsADirectoryLink) {
    DriveFixture drive;
    testkit::WriteTree(drive.root, {{L"Loop\\inner\\a.jpg", "a"}});
    // The link inside Loop\inner points back at Loop, so following it would walk in a cycle.
    if (!MakeDirectoryLink(drive.root + L"Loop\\inner\\back", drive.root + L"Loop"))
        GTEST_SKIP() << "this system makes neither directory links nor junctions (error " << GetLastError() << ")";
    const ScanResult result = drive.Scan();
    EXPECT_EQ(Files(result, drive.root), std::vector<std::wstring>{L"Loop\\inner\\a.jpg"});
    ASSERT_EQ(result.skipped.size(), 1u);
    // The link is reported with a trailing backslash and never entered, so a.jpg is found only
    // once.
    EXPECT_EQ(result.skipped[0].path, drive.root + L"Loop\\inner\\back\\");
    EXPECT_EQ(result.skipped[0].reason, SkipReason::ReparsePoint);
}

TEST(Scanner, EntersAJunctionLoopOnce) {
    // Wine makes no junctions: the listing stands in for a file system where
    // "back" is a junction to E:\Loop. A walk that followed it would list
    // a.jpg again at every level until the path grew too long.
    DriveFixture drive;
    testkit::WriteTree(drive.root, {{L"Loop\\inner\\a.jpg", "a"}, {L"Loop\\inner\\back\\", ""}});
    const std::wstring link = drive.root + L"Loop\\inner\\back\\";
    const std::wstring target = drive.root + L"Loop\\";
    ScanContext context = drive.Context();
    // The context's lister replaces ListFolder for every folder the scan requests.
    context.lister = [&](const std::wstring& folder, bool filterHidden, DWORD attributes) {
        std::wstring real = folder;
        while (real.find(link) == 0) real = target + real.substr(link.size());
        FolderListing listing = ListFolder(real, filterHidden, attributes);
        for (ListedEntry& entry : listing.entries) {
            // Re-roots each entry under the requested folder, so the scanner sees the looping
            // paths a real junction would give.
            entry.path = folder + entry.path.substr(real.size());
            if (entry.path.size() >= link.size() && entry.path.substr(entry.path.size() - 5) == L"back\\") {
                entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
                entry.reparseTag = IO_REPARSE_TAG_MOUNT_POINT;
            }
        }
        return listing;
    };
    ScanResult result;
    ASSERT_TRUE(ScanFolder(context, drive.root, result));
    EXPECT_EQ(Files(result, drive.root), std::vector<std::wstring>{L"Loop\\inner\\a.jpg"});
    ASSERT_EQ(result.skipped.size(), 1u);
    // Only the first back is reported, which shows the scanner never requested a listing inside
    // it.
    EXPECT_EQ(result.skipped[0].path, link);
    EXPECT_EQ(result.skipped[0].reason, SkipReason::ReparsePoint);
}

namespace {

// A message-only window of the test's thread that records the scan messages
// it receives, whether the job's wait or the test dispatches them.
using Message = std::tuple<UINT, WPARAM, LPARAM>;
// The window procedure has no state of its own, so messages collect here until Drain takes them.
std::vector<Message> g_received;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the two scan messages are recorded; everything else, creation messages included, goes
    // to DefWindowProcW.
    if (message == kScanStartedMessage || message == kScanFinishedMessage)
        g_received.emplace_back(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

struct MessageWindow {
    HWND handle = nullptr;
    // HWND_MESSAGE makes a message-only window that receives posted messages without ever being
    // shown.
    MessageWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = L"ScanTestWindow";
        RegisterClassW(&windowClass);
        handle = CreateWindowExW(0, L"ScanTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~MessageWindow() { DestroyWindow(handle); }
    std::vector<Message> Drain() const {
        MSG msg;
        while (PeekMessageW(&msg, handle, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return std::exchange(g_received, {});
    }
};

}  // namespace

TEST(ScanJob, RunsOnItsThreadAndTellsTheWindow) {
    DriveFixture drive;
    testkit::WriteTree(drive.root, {{L"A\\1.jpg", "1"}, {L"A\\2.jpg", "2"}, {L"B\\3.mp3", "3"}, {L"B\\4.mp3", "4"}});
    CategorySet personal;
    FilterSet filters;
    ScanFolders folders;
    // The job gets the fixture's set, an empty personal set, and its own empty filters and
    // exclusion folders.
    ScanJob job({&drive.set, &personal, &filters, &folders});
    MessageWindow window;
    job.SetNotifyWindow(window.handle);
    EXPECT_TRUE(job.stopRequested()) << "idle until started";

    DWORD scanThread = 0;
    // The callback runs on the scan's thread, so the recorded id shows StartAndWait did not scan
    // on the caller's thread.
    job.SetProgressCallback([&](const std::wstring&) { scanThread = GetCurrentThreadId(); });
    ASSERT_TRUE(job.StartAndWait());
    EXPECT_NE(scanThread, GetCurrentThreadId());
    EXPECT_EQ(Files(job.result(), drive.root),
              (std::vector<std::wstring>{L"A\\1.jpg", L"A\\2.jpg", L"B\\3.mp3", L"B\\4.mp3"}));
    // A completed run posts the start message with 1, 1 and the finish message with 0, 0.
    EXPECT_EQ(window.Drain(), (std::vector<Message>{{kScanStartedMessage, 1, 1}, {kScanFinishedMessage, 0, 0}}));

    // A stop in the second folder keeps the first, finished one only.
    std::wstring first;
    // Requests a stop as soon as progress names a folder other than the first; the first folder's
    // two files are kept and the stopped run returns false.
    job.SetProgressCallback([&](const std::wstring& folder) {
        if (first.empty()) first = folder;
        if (folder != first) job.RequestStop();
    });
    EXPECT_FALSE(job.StartAndWait());
    ASSERT_EQ(job.result().folders.size(), 1u);
    EXPECT_EQ(job.result().folders[0].folder, first);
    EXPECT_EQ(job.result().folders[0].files.size(), 2u);
    EXPECT_EQ(window.Drain(), (std::vector<Message>{{kScanStartedMessage, 1, 1}})) << "no finish after a stop";

    // The personal modes scan the personal set, which selects no disk here.
    job.SetMode(5);
    // Clearing the callback leaves the later run without progress reports.
    job.SetProgressCallback(nullptr);
    ASSERT_TRUE(job.StartAndWait());
    // The personal set lists no disks, so nothing is scanned.
    EXPECT_TRUE(job.result().folders.empty());
    // Reset puts the job back to idle: stop requested and full backup on.
    job.Reset();
    EXPECT_TRUE(job.stopRequested());
    EXPECT_TRUE(job.fullBackup());
}

TEST(FileList, TableOfFilesThenSkippedEntries) {
    ScanResult result;
    ScannedFile file{L"C:\\Pictures\\holiday.jpg", 1229, FILE_ATTRIBUTE_ARCHIVE, {}, 0};
    SYSTEMTIME time{2024, 7, 0, 14, 9, 30, 0, 0};
    SystemTimeToFileTime(&time, &file.lastWriteTime);
    result.folders.push_back({L"C:\\Pictures\\", {file}});
    result.skipped.push_back({L"C:\\Deep\\x.jpg", EntryKind::File, SkipReason::PathTooLong, 0});
    // Each text id comes out as <id>, so the layout can be checked without real texts.
    const FileListTexts texts = [](int number) { return L"<" + std::to_wstring(number) + L">"; };
    const std::wstring text = FormatFileList(result, texts);
    // Rows are divided by a 146-character rule; the header pads each column title to its column
    // width.
    const std::wstring rule = std::wstring(146, L'-') + L"\r\n";
    const std::wstring header = L"<105>" + std::wstring(36, L' ') + L"<106>" + std::wstring(11, L' ') + L"<109>" +
                                std::wstring(27, L' ') + L"<108> \r\n";
    ASSERT_EQ(text.substr(0, header.size() + rule.size()), header + rule);
    const std::wstring row = text.substr(header.size() + rule.size(),
                                         text.find(L"\r\n", header.size() + rule.size()) - header.size() - rule.size());
    // The name column is 40 characters wide, padded with spaces.
    EXPECT_EQ(row.substr(0, 40), L"holiday.jpg" + std::wstring(29, L' '));
    // 1229 bytes is 1229 / 1024 = 1.2002 KB, shown with two decimals.
    EXPECT_EQ(row.substr(40, 7), L"1.20 KB");
    EXPECT_EQ(row.substr(95), L"C:\\Pictures\\");
    // Skipped entries follow a rule under their own title, each as its path with the reason text
    // in parentheses.
    EXPECT_NE(text.find(rule + L"<1913>\r\nC:\\Deep\\x.jpg (<1910>)\r\n"), std::wstring::npos);

    ASSERT_TRUE(WriteFileList(result, texts, false));
    EXPECT_TRUE(platform::EndsWithNoCase(FileListPath(), L"\\Velmora\\Velmora Lumenar Backup\\FileList.txt"));
    // The written file starts with the UTF-16 little-endian byte-order mark.
    EXPECT_EQ(testkit::ReadFileBytes(FileListPath()).substr(0, 2), std::string("\xFF\xFE", 2));
}
