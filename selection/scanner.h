#pragma once
// The source scanner: walks the selected disks of a category backup on a
// worker thread and collects every file the selection takes, with counts per
// category. The walk never follows junctions or directory links, and every
// selected entry it cannot take is kept in the result's skipped list.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/slim_lock.h"
#include "platform/worker_thread.h"
#include "selection/category.h"
#include "selection/filters.h"
#include "selection/scan_result.h"

namespace selection {

inline constexpr UINT kScanFinishedMessage = WM_APP + 1;  // posted by the waiter: the scan ended without a stop
inline constexpr UINT kScanStartedMessage = WM_APP + 2;   // posted by the scan thread, wParam 1, lParam 1
inline constexpr wchar_t kBackupSetMarkerName[] = L"VelBackupedFlag";
// Paths of this length or more are not taken: the system's limit for long-path
// names, which the walk and the copy use (shorter paths are all saved).
inline constexpr size_t kMaxScanPath = 32767;

// Backup modes: quick 1 and 3, personal 5 and 6, advanced (filters) 2 and 4.
[[nodiscard]] bool IsFilterMode(int mode);
[[nodiscard]] bool IsPersonalMode(int mode);

// A set of extensions as the key string ":JPG:JPEG:" and as a hashed set for
// the per-file test (both say the same: ":X:" occurs exactly when X is listed).
class ExtensionKeyString {
public:
    ExtensionKeyString() = default;
    explicit ExtensionKeyString(const std::vector<std::wstring>& extensions);
    [[nodiscard]] const std::wstring& text() const { return text_; }
    // `extension` upper case, without dot or colons; "" for a name without one.
    [[nodiscard]] bool Contains(const std::wstring& extension) const { return set_.count(extension) != 0; }

private:
    std::wstring text_;
    std::unordered_set<std::wstring> set_;
};

// How a file's extension decides its selection in one scan.
struct ScanMatcher {
    bool filterMode = false;
    bool filtersEmpty = false;
    bool useInclude = true;
    std::unique_ptr<ExtensionKeyString> include;
    std::unique_ptr<ExtensionKeyString> exclude;

    // `extension` as for ExtensionKeyString::Contains.
    [[nodiscard]] bool Selects(const std::wstring& extension) const;
    // The same test for the extension of a file's path or name.
    [[nodiscard]] bool SelectsFile(const std::wstring& path) const;
};
[[nodiscard]] ScanMatcher BuildScanMatcher(int mode, const CategorySet& set, const FilterSet& filters);

// Folders the walk leaves out: prefixes it never enters, and the trees the set's
// options exclude. Every path upper case with a trailing "\".
struct ScanFolders {
    std::vector<std::wstring> exclusionPrefixes;
    std::wstring windowsFolder;
    std::vector<std::wstring> programFolders;  // "Program Files" and, on 64-bit systems, its x86 twin
    std::vector<std::wstring> libraryFolders;  // none are named yet
};
// From the shell and the installation switches FilterTemp and FilterAllUserTemp:
// the internet cache, the user's temp folder, and for every profile beside the
// current one its temp folder and internet cache (today's layout, located like
// the current user's, and the old "Documents and Settings" layout).
[[nodiscard]] ScanFolders BuildScanFolders();

// Switches of the walk.
struct ScanRules {
    bool supportBackupedFlag = true;  // skip folders holding the backup-set marker
    bool filterRecycledBin = true;    // never enter the recycle bin
    bool filterHiddenFiles = false;   // skip entries that are both hidden and system
};
// The installation switches, with the given hidden-file filter.
[[nodiscard]] ScanRules ReadScanRules(bool filterHiddenFiles);
// True when the shell hides protected operating-system files.
[[nodiscard]] bool ReadHiddenFileFilter();

// One directory entry as the enumeration reported it.
struct ListedEntry {
    std::wstring path;  // folders end with "\"
    EntryKind kind = EntryKind::File;
    DWORD attributes = 0;
    DWORD reparseTag = 0;
    uint64_t size = 0;
    FILETIME lastWriteTime{};
    FILETIME changeTime{};  // FILE_BASIC_INFO's ChangeTime, from the listing
    [[nodiscard]] bool TooLong() const { return path.size() >= kMaxScanPath; }
};
struct FolderListing {
    std::vector<ListedEntry> entries;  // in enumeration order, too long ones included
    DWORD error = 0;                   // non-zero when the folder could not be listed
};
// Lists a folder ("C:\a" or "C:\a\"). With the hidden-file filter, a folder
// other than a root that is hidden and system gives no entries, and hidden
// system files are left out. `folderAttributes` spares asking for the
// folder's own attributes when the caller has them.
[[nodiscard]] FolderListing ListFolder(const std::wstring& folder, bool filterHiddenFiles,
                                       DWORD folderAttributes = INVALID_FILE_ATTRIBUTES);

// True for a folder the walk must not enter: an exclusion prefix, or the
// recycle bin at a drive root when `filterRecycledBin` is on.
[[nodiscard]] bool IsFolderAllowed(std::wstring_view folder, const ScanFolders& folders, bool filterRecycledBin);
// True when `path` lies below `prefix` (upper case with "\") or is in a recycle bin.
[[nodiscard]] bool MatchesPrefix(std::wstring_view path, std::wstring_view prefix);
// A junction or directory symbolic link (not a cloud placeholder, which holds
// the user's own files).
[[nodiscard]] bool IsLinkFolder(DWORD attributes, DWORD reparseTag);

// Called on the scan thread for every file considered, with the folder path.
using ScanProgress = std::function<void(const std::wstring& folder)>;

// Running totals of a scan: written on the scan thread once per file taken
// and once per folder entered, read on any thread (a page shows them on a
// timer, never a message per file).
class ScanCounters {
public:
    void Clear();
    void Took(uint64_t bytes);
    void Entered(const std::wstring& folder);
    [[nodiscard]] uint32_t files() const { return files_.load(std::memory_order_relaxed); }
    [[nodiscard]] uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
    [[nodiscard]] std::wstring folder() const;

private:
    std::atomic<uint32_t> files_{0};
    std::atomic<uint64_t> bytes_{0};
    mutable platform::SlimLock lock_;
    std::wstring folder_;
};

// The scan of one set: what it reads and what it fills.
struct ScanContext {
    const CategorySet* set = nullptr;  // category modes
    const FilterSet* filters = nullptr;
    int mode = 1;
    bool fullBackup = true;
    ScanRules rules;
    const ScanFolders* folders = nullptr;
    ScanProgress progress;
    ScanCounters* counters = nullptr;  // none: no running totals
    const std::atomic<bool>* stop = nullptr;
    // How folders are listed; empty means ListFolder. Tests stand in here for
    // what the file system at hand cannot make (junction loops under Wine).
    std::function<FolderListing(const std::wstring& folder, bool filterHiddenFiles, DWORD folderAttributes)> lister;
};
// Walks one folder tree into `result` (the walk of one disk). False when the
// folder was not scanned (a stop, or a backup set).
bool ScanFolder(const ScanContext& context, const std::wstring& folder, ScanResult& result);

// The data the application keeps for scans; the job only reads them, and only
// while a scan runs.
struct ScanSources {
    const CategorySet* quickSet = nullptr;
    const CategorySet* personalSet = nullptr;
    const FilterSet* filters = nullptr;
    const ScanFolders* folders = nullptr;
};

class ScanJob {
public:
    explicit ScanJob(ScanSources sources);
    ScanJob(const ScanJob&) = delete;
    ScanJob& operator=(const ScanJob&) = delete;
    ~ScanJob();

    void SetMode(int mode) { mode_ = mode; }
    [[nodiscard]] int mode() const { return mode_; }
    void SetFullBackup(bool full) { fullBackup_ = full; }
    [[nodiscard]] bool fullBackup() const { return fullBackup_; }
    void SetRules(const ScanRules& rules) { rules_ = rules; }
    [[nodiscard]] const ScanRules& rules() const { return rules_; }
    // The window told of the start and the end of a scan (none: nobody is told).
    void SetNotifyWindow(HWND window) { notifyWindow_ = window; }
    void SetNotifySuppressed(bool suppressed) { notifySuppressed_ = suppressed; }
    // Called on the scan thread; set before starting.
    void SetProgressCallback(ScanProgress progress) { progress_ = std::move(progress); }

    // A new backup type was chosen: result emptied, full backup, stopped.
    void Reset();
    // User-interface thread: starts the scan unless it runs, waits for its end
    // while dispatching messages, then tells the window unless a stop was
    // requested. True when the scan ended without a stop.
    bool StartAndWait();
    // Any thread; the walk stops before the next entry.
    void RequestStop() { stop_ = true; }
    // User-interface thread: asks a scan under way to stop and waits for its
    // end while dispatching messages (the sets and filters it reads may then
    // change).
    void StopAndWait();
    [[nodiscard]] bool stopRequested() const { return stop_; }

    // Read only while no scan runs.
    [[nodiscard]] const ScanResult& result() const { return result_; }
    // Any thread, while the scan runs too.
    [[nodiscard]] const ScanCounters& counters() const { return counters_; }

private:
    void Run();
    [[nodiscard]] const CategorySet* CurrentSet() const;

    ScanSources sources_;
    int mode_ = 1;
    bool fullBackup_ = true;
    bool notifySuppressed_ = false;
    ScanRules rules_;
    HWND notifyWindow_ = nullptr;
    ScanProgress progress_;
    std::atomic<bool> stop_{true};
    ScanResult result_;
    ScanCounters counters_;
    std::unique_ptr<platform::WorkerThread> thread_;
};

// The number of the resource package's text that says why an entry was
// skipped ("path too long").
[[nodiscard]] int SkipReasonText(SkipReason reason);

// The texts by number: the resource package's (config::LoadPackageString)
// or a test's own.
using FileListTexts = std::function<std::wstring(int number)>;

// The scan details file "FileList.txt": a table of every file of the result,
// then the skipped entries with their reasons.
[[nodiscard]] std::wstring FormatFileList(const ScanResult& result, const FileListTexts& texts);
// My Documents\Velmora\Velmora Lumenar Backup\FileList.txt.
[[nodiscard]] std::wstring FileListPath();
// Writes the listing (UTF-16 with mark) and, with `open`, opens it in the
// user's text viewer. False when it cannot be written.
[[nodiscard]] bool WriteFileList(const ScanResult& result, const FileListTexts& texts, bool open);

}  // namespace selection
