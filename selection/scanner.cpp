/*
 * Walks the selected disks of a category backup, choosing files by extension and gathering them
 * into a ScanResult, and can then write that result as a text table. ScanJob::Run builds a
 * ScanContext from the current set and rules and calls ScanFolder once per selected disk.
 * ScanFolder creates a Walk, which builds its ScanMatcher and extension index once and then
 * recurses through Scan, EnterFolder and ConsiderFile. Folders are left out by the exclusion
 * prefixes from BuildScanFolders, the set's folder options, the recycle bin, hidden system
 * attributes, links and path length. Files are left out by the matcher, by the small-file size
 * and, in incremental scans, by the archive attribute; a shared stop flag ends the walk before the
 * next entry.
 */
#include "selection/scanner.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "config/configuration.h"
#include "platform/atomic_file.h"
#include "platform/directory_listing.h"
#include "platform/file_attributes.h"
#include "platform/filetime.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/text.h"

namespace selection {

namespace {

constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr wchar_t kMakerName[] = L"Velmora";
constexpr wchar_t kProductFullName[] = L"Velmora Lumenar Backup";
constexpr wchar_t kFileListName[] = L"FileList.txt";
constexpr size_t kRecycleCheckLength = 12;
constexpr std::wstring_view kRecycleBins[] = {L":\\RECYCLED\\", L":\\RECYCLER\\"};
// Today's recycle bin, at the root of every drive.
constexpr std::wstring_view kCurrentRecycleBin = L":\\$RECYCLE.BIN\\";

// The upper-case extension of a file path without its dot; "" when the name
// has none. Plain ASCII, the usual case, is mapped here without a system call.
std::wstring UpperExtension(const std::wstring& path) {
    // The dot counts only when it comes after the last backslash, so "C:\a.b\file" gives "" rather
    // than "B\FILE".
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.rfind(L'\\');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension) {
        // At the first non-ASCII character the whole extension goes to platform::ToUpper; letters
        // already mapped in place are upper case anyway, so the result is the same. "jpg" becomes
        // "JPG" with no system call.
        if (c >= 0x80) return platform::ToUpper(extension);
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return extension;
}

bool IsHiddenSystem(DWORD attributes) {
    // Both bits must be set; hidden alone or system alone does not count. INVALID_FILE_ATTRIBUTES
    // has every bit set, so it is ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kHiddenSystem) == kHiddenSystem;
}

std::wstring UpperFolder(std::wstring_view path) {
    // Prefixes end with a backslash so "C:\TEMP\" cannot match "C:\TEMPLATES\x".
    return platform::ToUpper(platform::WithTrailingBackslash(path));
}

std::wstring LongPathOf(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    // Expands short 8.3 names so the temp folder compares equal to the enumerated paths. A result
    // of 0 (failure) or one of MAX_PATH or more (the size needed) keeps the input.
    const DWORD length = GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : path;
}

// `path` below `base`, as the part after it; empty when it is not below.
std::wstring RelativeTo(const std::wstring& base, const std::wstring& path) {
    const std::wstring prefix = platform::WithTrailingBackslash(base);
    // A path equal to the base is rejected by the size test, so the result is never empty for a
    // real child. For base "C:\Users\ann" and path "C:\Users\ann\AppData\Local\Temp" the result is
    // "AppData\Local\Temp"; the match ignores case.
    if (base.empty() || path.size() <= prefix.size() || !platform::StartsWithNoCase(path, prefix)) return {};
    return path.substr(prefix.size());
}

void AddUnique(std::vector<std::wstring>& list, const std::wstring& path) {
    // Empty paths, such as a special folder that could not be found, add nothing; duplicates are
    // compared after upper-casing.
    if (path.empty()) return;
    std::wstring folder = UpperFolder(path);
    if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(std::move(folder));
}

std::vector<std::wstring> SubFolders(const std::wstring& folder) {
    std::vector<std::wstring> folders;
    // The hidden filter is off here so that every profile folder is listed.
    for (const ListedEntry& entry : ListFolder(folder, false).entries)
        if (entry.kind == EntryKind::Folder) folders.push_back(platform::WithoutTrailingBackslash(entry.path));
    return folders;
}

void AddIfFolder(std::vector<std::wstring>& list, const std::wstring& path) {
    if (platform::FolderExists(path)) AddUnique(list, path);
}

// Temp folders and internet caches of every profile: the old layout below
// "Documents and Settings" and today's, located like the current user's.
void AddAllUserTempFolders(std::vector<std::wstring>& list) {
    const std::wstring windows = platform::WindowsFolder();
    if (windows.size() >= 3) {
        // substr(0, 3) takes the drive root, e.g. "C:\", of the Windows folder.
        for (const std::wstring& profile : SubFolders(windows.substr(0, 3) + L"Documents and Settings")) {
            AddIfFolder(list, profile + L"\\Local Settings\\Temp");
            AddIfFolder(list, profile + L"\\Local Settings\\Temporary Internet Files");
        }
    }
    const std::wstring currentProfile = platform::SpecialFolder(CSIDL_PROFILE, false).value_or(L"");
    // Without the current profile no relative location can be derived, so only the old layout is
    // added.
    if (currentProfile.empty()) return;
    std::vector<std::wstring> relatives;
    const std::wstring localAppData = platform::SpecialFolder(CSIDL_LOCAL_APPDATA, false).value_or(L"");
    if (!localAppData.empty()) relatives.push_back(RelativeTo(currentProfile, localAppData + L"\\Temp"));
    relatives.push_back(RelativeTo(currentProfile, LongPathOf(platform::TempFolder())));
    relatives.push_back(RelativeTo(currentProfile, platform::SpecialFolder(CSIDL_INTERNET_CACHE, false).value_or(L"")));
    // Each relative location is joined to every sibling under the profile's parent.
    // "AppData\Local\Temp" taken from "C:\Users\ann" adds "C:\Users\bob\AppData\Local\Temp" when
    // it exists. A location outside the profile gives "" and is dropped.
    for (const std::wstring& profile : SubFolders(platform::FolderOf(currentProfile)))
        for (const std::wstring& relative : relatives)
            if (!relative.empty()) AddIfFolder(list, platform::JoinPath(profile, relative));
}

}  // namespace

bool IsFilterMode(int mode) {
    return mode == 2 || mode == 4;
}
bool IsPersonalMode(int mode) {
    return mode == 5 || mode == 6;
}

// text_ starts with ":" and each extension adds "X:", so {"jpg","png"} gives ":JPG:PNG:". A
// duplicate repeats in the text but collapses in the set.
ExtensionKeyString::ExtensionKeyString(const std::vector<std::wstring>& extensions) : text_(L":") {
    for (const std::wstring& extension : extensions) {
        std::wstring upper = platform::ToUpper(extension);
        text_ += upper + L":";
        set_.insert(std::move(upper));
    }
}

bool ScanMatcher::Selects(const std::wstring& extension) const {
    // Category modes use only the include key. A missing key selects nothing here and, in exclude
    // mode below, selects everything.
    if (!filterMode) return include && include->Contains(extension);
    // Filter modes with no filters take every file, so no key is looked at.
    if (filtersEmpty) return true;
    if (useInclude) return include && include->Contains(extension);
    return !exclude || !exclude->Contains(extension);
}

bool ScanMatcher::SelectsFile(const std::wstring& path) const {
    return Selects(UpperExtension(path));
}

ScanMatcher BuildScanMatcher(int mode, const CategorySet& set, const FilterSet& filters) {
    ScanMatcher matcher;
    matcher.filterMode = IsFilterMode(mode);
    if (!matcher.filterMode) {
        matcher.include = std::make_unique<ExtensionKeyString>(SelectedExtensions(set));
        return matcher;
    }
    matcher.useInclude = filters.includeMode != 0;
    matcher.filtersEmpty = filters.filtersEmpty != 0;
    // With empty filters no key is built, which Selects allows because it returns before using
    // one.
    if (matcher.filtersEmpty) return matcher;
    // Only one key is built in filter modes; includeMode picks which.
    auto& key = matcher.useInclude ? matcher.include : matcher.exclude;
    key = std::make_unique<ExtensionKeyString>(filters.ActiveList());
    return matcher;
}

ScanFolders BuildScanFolders() {
    ScanFolders folders;
    // The internet cache is always excluded; the temp folders are excluded only under the
    // installation switches.
    AddUnique(folders.exclusionPrefixes, platform::SpecialFolder(CSIDL_INTERNET_CACHE, false).value_or(L""));
    if (config::GetInstallSwitch(config::install::kFilterTemp))
        AddUnique(folders.exclusionPrefixes, LongPathOf(platform::TempFolder()));
    if (config::GetInstallSwitch(config::install::kFilterAllUserTemp)) AddAllUserTempFolders(folders.exclusionPrefixes);
    // windowsFolder stays empty when unknown, and ExcludedByOptions then leaves out the Windows
    // test.
    if (const std::wstring windows = platform::WindowsFolder(); !windows.empty())
        folders.windowsFolder = UpperFolder(windows);
    AddUnique(folders.programFolders, platform::SpecialFolder(CSIDL_PROGRAM_FILES, false).value_or(L""));
    AddUnique(folders.programFolders, platform::SpecialFolder(CSIDL_PROGRAM_FILESX86, false).value_or(L""));
    return folders;
}

ScanRules ReadScanRules(bool filterHiddenFiles) {
    ScanRules rules;
    rules.supportBackupedFlag = config::GetInstallSwitch(config::install::kSupportBackupedFlag);
    rules.filterRecycledBin = config::GetInstallSwitch(config::install::kFilterRecycledBin);
    rules.filterHiddenFiles = filterHiddenFiles;
    return rules;
}

bool ReadHiddenFileFilter() {
    SHELLSTATEW state{};
    SHGetSetSettings(&state, SSF_SHOWSUPERHIDDEN, FALSE);
    // The filter is on exactly when the shell hides protected operating-system files.
    return !state.fShowSuperHidden;
}

FolderListing ListFolder(const std::wstring& folder, bool filterHiddenFiles, DWORD folderAttributes) {
    FolderListing listing;
    const std::wstring base = platform::WithTrailingBackslash(folder);
    // A length of 3 or less spares drive roots such as "C:" or "C:\" from the test of their own
    // attributes.
    if (filterHiddenFiles && platform::WithoutTrailingBackslash(folder).size() > 3) {
        if (folderAttributes == INVALID_FILE_ATTRIBUTES)
            folderAttributes =
                GetFileAttributesW(platform::ExtendedLengthPath(platform::WithoutTrailingBackslash(folder)).c_str());
        // A hidden system folder gives an empty listing with error 0, so it is neither scanned nor
        // recorded as skipped.
        if (IsHiddenSystem(folderAttributes)) return listing;
    }
    listing.error = platform::ListDirectory(base, [&](const platform::DirectoryEntry& found) {
        const bool isFolder = (found.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Hidden system folders are still listed here; EnterFolder drops them.
        if (!isFolder && filterHiddenFiles && IsHiddenSystem(found.attributes)) return;
        ListedEntry entry;
        entry.path = base;
        entry.path += found.name;
        // The trailing backslash on folders lets child paths be built directly and lets the prefix
        // tests match.
        if (isFolder) entry.path += L'\\';
        entry.kind = isFolder ? EntryKind::Folder : EntryKind::File;
        entry.attributes = found.attributes;
        entry.reparseTag = found.reparseTag;
        // A folder that platform::IsTestJunction reports is marked as a mount point, so
        // IsLinkFolder treats it as a link and the walk skips it.
        if (isFolder && platform::IsTestJunction(entry.path)) {
            entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            entry.reparseTag = IO_REPARSE_TAG_MOUNT_POINT;
        }
        entry.size = found.size;
        entry.lastWriteTime = found.lastWrite;
        entry.changeTime = found.changeTime;
        listing.entries.push_back(std::move(entry));
    });
    return listing;
}

static bool InRecycleBin(std::wstring_view upperPath) {
    // Expects an upper-case path. The older bins may occur anywhere in the first
    // kRecycleCheckLength characters; "C:\RECYCLER\S-1\x" has ":\RECYCLER\" at index 1.
    const std::wstring_view head = upperPath.substr(0, kRecycleCheckLength);
    for (std::wstring_view bin : kRecycleBins)
        if (head.find(bin) != std::wstring_view::npos) return true;
    // Skipping one character lets any single drive letter match, e.g. "D:\$RECYCLE.BIN\x".
    return upperPath.size() > 1 && upperPath.substr(1).starts_with(kCurrentRecycleBin);
}

bool MatchesPrefix(std::wstring_view path, std::wstring_view prefix) {
    const std::wstring upper = platform::ToUpper(path);
    // Only the path is upper-cased here; the prefix must already be upper case. A path in a
    // recycle bin matches whatever the prefix is, including an empty one.
    if (!prefix.empty() && std::wstring_view(upper).starts_with(prefix)) return true;
    return InRecycleBin(upper);
}

bool IsFolderAllowed(std::wstring_view folder, const ScanFolders& folders, bool filterRecycledBin) {
    const std::wstring upper = platform::ToUpper(folder);
    for (const std::wstring& prefix : folders.exclusionPrefixes)
        if (std::wstring_view(upper).starts_with(prefix)) return false;
    return !(filterRecycledBin && InRecycleBin(upper));
}

bool IsLinkFolder(DWORD attributes, DWORD reparseTag) {
    // IsReparseTagNameSurrogate holds for mount points and symbolic links; other reparse points
    // fail it and are entered.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag);
}

namespace {

// One walk: the context, the matcher and the index it was prepared with.
class Walk {
public:
    // When the context has no set or no filters, the matcher is built from default-constructed
    // ones.
    Walk(const ScanContext& context, ScanResult& result)
        : context_(context),
          result_(result),
          categoryMode_(!IsFilterMode(context.mode)),
          matcher_(BuildScanMatcher(context.mode, context.set ? *context.set : CategorySet{},
                                    context.filters ? *context.filters : FilterSet{})) {
        result_.incremental = !context.fullBackup;
        if (categoryMode_ && context.set) {
            index_ = BuildExtensionIndex(*context.set);
            // Only grows, so counts already gathered into the same result by an earlier disk are
            // kept.
            if (result_.statistics.categories.size() < context.set->categories.size())
                result_.statistics.categories.resize(context.set->categories.size());
        }
    }

    bool Scan(const std::wstring& folder, DWORD attributes) {
        if (folder.empty() || Stopped()) return false;
        const std::wstring base = platform::WithTrailingBackslash(folder);
        // A folder holding the backup-set marker is left out together with its whole subtree, and
        // is not recorded as skipped.
        if (context_.rules.supportBackupedFlag && platform::FileExists(base + kBackupSetMarkerName)) return false;
        FolderListing listing = context_.lister ? context_.lister(base, context_.rules.filterHiddenFiles, attributes)
                                                : ListFolder(base, context_.rules.filterHiddenFiles, attributes);
        // A listing error is recorded, and the walk still goes through whatever entries came back.
        if (listing.error) Skip(base, EntryKind::Folder, SkipReason::FolderUnreadable, listing.error);
        if (context_.counters) context_.counters->Entered(base);
        ScannedFolder current{base, {}};
        ScannedFolder unchanged{base, {}};
        // Subfolders recurse as they are met, so a subfolder's ScannedFolder is pushed before its
        // parent's, which is pushed after this loop.
        for (ListedEntry& entry : listing.entries) {
            if (Stopped()) break;
            if (entry.kind == EntryKind::Folder) {
                EnterFolder(entry);
            } else {
                ConsiderFile(entry, current, unchanged);
                if (context_.progress) context_.progress(base);
            }
        }
        // On a stop this folder's gathered files are dropped, but folders already pushed by deeper
        // calls stay in the result.
        if (Stopped()) return true;
        // Pushing only non-empty lists keeps the rule that a ScannedFolder is never empty.
        if (!current.files.empty()) result_.folders.push_back(std::move(current));
        if (!unchanged.files.empty()) result_.unchanged.push_back(std::move(unchanged));
        return true;
    }

private:
    // A relaxed load is enough: the walk reads no other data that the stopping thread writes.
    bool Stopped() const { return context_.stop && context_.stop->load(std::memory_order_relaxed); }

    void Skip(const std::wstring& path, EntryKind kind, SkipReason reason, DWORD error = 0) {
        result_.skipped.push_back({path, kind, reason, error});
    }

    bool ExcludedByOptions(const std::wstring& path) const {
        // The set's folder options apply only in category modes, and only when both the set and
        // the folders are given.
        if (!categoryMode_ || !context_.set || !context_.folders) return false;
        const CategorySet& set = *context_.set;
        const ScanFolders& folders = *context_.folders;
        const auto below = [&](const std::vector<std::wstring>& prefixes) {
            return std::any_of(prefixes.begin(), prefixes.end(),
                               [&](const std::wstring& prefix) { return MatchesPrefix(path, prefix); });
        };
        // Because MatchesPrefix also matches recycle-bin paths, a bin is excluded here, whatever
        // filterRecycledBin says, once a tested prefix list is non-empty.
        return (set.excludeWindowsFolder && !folders.windowsFolder.empty() &&
                MatchesPrefix(path, folders.windowsFolder)) ||
               (set.excludeProgramFolder && below(folders.programFolders)) ||
               (set.excludeLibraryFolder && below(folders.libraryFolders));
    }

    void EnterFolder(const ListedEntry& entry) {
        if (ExcludedByOptions(entry.path)) return;
        // kNoFolders stands in for absent folders, so only the recycle-bin test then applies.
        static const ScanFolders kNoFolders;
        if (!IsFolderAllowed(entry.path, context_.folders ? *context_.folders : kNoFolders,
                             context_.rules.filterRecycledBin))
            return;
        if (context_.rules.filterHiddenFiles && IsHiddenSystem(entry.attributes)) return;
        // Links are recorded as skipped and never followed; this keeps junction loops from
        // recursing.
        if (IsLinkFolder(entry.attributes, entry.reparseTag))
            return Skip(entry.path, EntryKind::Folder, SkipReason::ReparsePoint);
        // The exclusion tests come before the link and length tests, so excluded folders never
        // appear in the skipped list.
        if (entry.TooLong()) return Skip(entry.path, EntryKind::Folder, SkipReason::PathTooLong);
        Scan(entry.path, entry.attributes);
    }

    void ConsiderFile(ListedEntry& entry, ScannedFolder& current, ScannedFolder& unchanged) {
        const std::wstring extension = UpperExtension(entry.path);
        if (!matcher_.Selects(extension)) return;
        // The limit is computed in 64 bits so that large KB values cannot overflow. At 4 KB, a
        // file of 4095 bytes is dropped and one of 4096 is kept.
        if (categoryMode_ && context_.set && context_.set->excludeSmallFiles &&
            static_cast<int64_t>(entry.size) < static_cast<int64_t>(context_.set->smallFileSizeKB) * 1024)
            return;
        // Only files that pass the selection tests are recorded as too long.
        if (entry.TooLong()) return Skip(entry.path, EntryKind::File, SkipReason::PathTooLong);
        // The path is moved out of the entry; category stays -1 until Count assigns one.
        ScannedFile file{std::move(entry.path), entry.size, entry.attributes, entry.lastWriteTime, -1,
                         entry.changeTime};
        if (!context_.fullBackup) {
            const DWORD attributes = platform::ListedFileAttributes(file.path, file.attributes);
            // A clear archive attribute sends the file to the unchanged list, which is left out of
            // the statistics and the counters. When the attributes cannot be read, the file is
            // taken.
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_ARCHIVE)) {
                unchanged.files.push_back(std::move(file));
                return;
            }
        }
        Count(extension, file);
        if (context_.counters) context_.counters->Took(file.size);
        current.files.push_back(std::move(file));
    }

    // Filter modes count only the filter totals. Category modes add every file to the totals, and
    // to a category only when the index claims its extension. Indexing relies on the statistics
    // having been sized to the set.
    void Count(const std::wstring& extension, ScannedFile& file) {
        ScanStatistics& statistics = result_.statistics;
        if (!categoryMode_) {
            statistics.filterFiles += 1;
            statistics.filterBytes += file.size;
            return;
        }
        if (const auto found = index_.find(extension); found != index_.end()) {
            file.category = found->second;
            statistics.categories[static_cast<size_t>(found->second)].files += 1;
            statistics.categories[static_cast<size_t>(found->second)].bytes += file.size;
        }
        statistics.totalFiles += 1;
        statistics.totalBytes += file.size;
    }

    const ScanContext& context_;
    ScanResult& result_;
    const bool categoryMode_;
    const ScanMatcher matcher_;
    ExtensionIndex index_;
};

}  // namespace

void ScanCounters::Clear() {
    // The atomics are reset without the lock; only the folder string needs it.
    files_ = 0;
    bytes_ = 0;
    const std::lock_guard guard(lock_);
    folder_.clear();
}

void ScanCounters::Took(uint64_t bytes) {
    // Relaxed: these are display totals, with no ordering to other data.
    files_.fetch_add(1, std::memory_order_relaxed);
    bytes_.fetch_add(bytes, std::memory_order_relaxed);
}

void ScanCounters::Entered(const std::wstring& folder) {
    const std::lock_guard guard(lock_);
    folder_ = folder;
}

std::wstring ScanCounters::folder() const {
    const std::lock_guard guard(lock_);
    return folder_;
}

bool ScanFolder(const ScanContext& context, const std::wstring& folder, ScanResult& result) {
    // A fresh Walk per call, so the matcher and the index are rebuilt for each disk.
    // INVALID_FILE_ATTRIBUTES makes ListFolder look up the root's attributes itself.
    return Walk(context, result).Scan(folder, INVALID_FILE_ATTRIBUTES);
}

ScanJob::ScanJob(ScanSources sources) : sources_(sources) {}

ScanJob::~ScanJob() {
    // The stop comes first so the running walk ends at its next entry; resetting the thread then
    // waits for it.
    RequestStop();
    thread_.reset();  // waits for a running scan
}

void ScanJob::Reset() {
    result_.Clear();
    counters_.Clear();
    fullBackup_ = true;
    // After Reset, stopRequested reports true until StartAndWait clears it.
    stop_ = true;
}

const CategorySet* ScanJob::CurrentSet() const {
    if (IsFilterMode(mode_)) return nullptr;
    return IsPersonalMode(mode_) ? sources_.personalSet : sources_.quickSet;
}

void ScanJob::Run() {
    if (notifyWindow_) PostMessageW(notifyWindow_, kScanStartedMessage, 1, 1);
    // Cleared on the scan thread, which is why result() may be read only while no scan runs.
    result_.Clear();
    counters_.Clear();
    const CategorySet* set = CurrentSet();
    // In filter modes nothing is walked, the result stays empty, and StartAndWait reports
    // completion from stop_ alone.
    if (!set) return;  // filter modes take their files from the folder tree
    ScanContext context;
    context.set = set;
    context.filters = sources_.filters;
    context.mode = mode_;
    context.fullBackup = fullBackup_;
    context.rules = rules_;
    context.folders = sources_.folders;
    context.progress = progress_;
    context.counters = &counters_;
    context.stop = &stop_;
    // Sized before the walk so that Count can index the categories.
    result_.statistics.categories.resize(set->categories.size());
    for (const SourceDisk& disk : set->diskList) {
        if (!disk.selected) continue;
        std::fputs("\nBegin searching\n", stdout);
        // The return value is ignored: a disk holding the marker simply adds nothing.
        ScanFolder(context, disk.root, result_);
        std::fputs(stop_ ? "\nStop searching\n" : "\nEnd searching\n", stdout);
        if (stop_) break;
    }
}

void ScanJob::StopAndWait() {
    stop_ = true;
    // Waits only for a thread that has started and not yet finished; WaitWithMessages keeps
    // dispatching window messages meanwhile.
    if (thread_ && thread_->Started() && !thread_->Finished()) thread_->WaitWithMessages(INFINITE);
}

bool ScanJob::StartAndWait() {
    // A new thread starts only when there is none or the last one has finished; otherwise this
    // call joins the running scan. If Start fails, it returns false without waiting or notifying.
    if (!thread_ || thread_->Finished()) {
        stop_ = false;
        thread_ = std::make_unique<platform::WorkerThread>([this] { Run(); });
        if (!thread_->Start()) return false;
    }
    thread_->WaitWithMessages(INFINITE);
    // Read after the wait: a RequestStop during the scan makes it false, and no finished message
    // is posted.
    const bool completed = !stop_;
    if (completed && !notifySuppressed_ && notifyWindow_) PostMessageW(notifyWindow_, kScanFinishedMessage, 0, 0);
    return completed;
}

namespace {

void AppendPadded(std::wstring& line, const std::wstring& field, size_t width) {
    line += field;
    // A field longer than its width is not cut, so the later columns of that line shift right.
    if (field.size() < width) line.append(width - field.size(), L' ');
}

enum FileListText : int {
    kNameHeading = 105,
    kSizeHeading = 106,
    kFolderHeading = 108,
    kModifiedHeading = 109,
    kSkippedHeading = 1913,
};

}  // namespace

int SkipReasonText(SkipReason reason) {
    switch (reason) {
        case SkipReason::PathTooLong:
            return 1910;
        case SkipReason::FolderUnreadable:
            return 1911;
        case SkipReason::ReparsePoint:
            return 1912;
    }
    // Reached only for a value outside the enum; it gives the same text number as PathTooLong.
    return 1910;
}

std::wstring FormatFileList(const ScanResult& result, const FileListTexts& texts) {
    // Every line ends with CRLF; the same rule closes the heading and the file table.
    const std::wstring rule = std::wstring(146, L'-') + L"\r\n";
    std::wstring text = texts(kNameHeading) + std::wstring(36, L' ') + texts(kSizeHeading) + std::wstring(11, L' ') +
                        texts(kModifiedHeading) + std::wstring(27, L' ') + texts(kFolderHeading) + L" \r\n" + rule;
    for (const ScannedFolder& folder : result.folders) {
        for (const ScannedFile& file : folder.files) {
            const SYSTEMTIME time = platform::ToSystemTime(file.lastWriteTime);
            AppendPadded(text, platform::FileNameOf(file.path), 40);
            AppendPadded(text, platform::ByteSizeText(file.size), 15);
            AppendPadded(text, platform::FormatUserDateTime(time), 40);
            // The folder is the last column and is not padded.
            text += platform::WithTrailingBackslash(platform::FolderOf(file.path)) + L"\r\n";
        }
    }
    text += rule;
    // The skipped section appears only when there are skipped entries.
    if (result.skipped.empty()) return text;
    text += texts(kSkippedHeading) + L"\r\n";
    for (const SkippedEntry& entry : result.skipped)
        text += entry.path + L" (" + texts(SkipReasonText(entry.reason)) + L")\r\n";
    return text;
}

std::wstring FileListPath() {
    const std::wstring documents = platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(L"");
    return platform::JoinPath(platform::JoinPath(platform::JoinPath(documents, kMakerName), kProductFullName),
                              kFileListName);
}

bool WriteFileList(const ScanResult& result, const FileListTexts& texts, bool open) {
    const std::wstring path = FileListPath();
    // The folder tree is created before the write; either failure returns false, and nothing is
    // opened.
    if (!platform::CreateFolderTree(platform::FolderOf(path)) ||
        !platform::WriteUtf16FileAtomically(path, FormatFileList(result, texts)))
        return false;
    // The outcome of ShellExecuteW is not checked, so true means only that the file was written.
    if (open) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return true;
}

}  // namespace selection
