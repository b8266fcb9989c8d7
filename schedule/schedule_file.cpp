/*
 * Keeps the shared schedule XML in a libxml2 tree, guarded by a named mutex. Load locks and parses
 * the file, or builds an empty document. The queries walk the "Schedule" elements and parse each
 * one's attribute into a ScheduleNode. AddOrReplace and Remove edit the tree in memory, and Save
 * serializes it as UTF-16, writes it atomically, notifies the other programs and unlocks. root_
 * always points into document_, so both are reset together.
 */
#include "schedule/schedule_file.h"

#include <windows.h>

#include "config/configuration.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "schedule/schedule_notification.h"

namespace schedule {
namespace {

constexpr char kRootName[] = "BackupSchedule";
constexpr char kEntryName[] = "Schedule";
constexpr char kEntryAttribute[] = "ScheduleNodeInfor";

const xmlChar* Xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// A new document holding only the root element.
platform::xml::Document NewDocument() {
    platform::xml::Document document(xmlNewDoc(Xml("1.0")));
    if (!document) return nullptr;
    xmlNode* root = xmlNewDocNode(document.get(), nullptr, Xml(kRootName), nullptr);
    if (!root) return nullptr;
    xmlDocSetRootElement(document.get(), root);
    // The root also carries Version and Name attributes, with Name equal to the element name. Any
    // failed step gives null, so Load then fails.
    if (!xmlNewProp(root, Xml("Version"), Xml("1.0")) || !xmlNewProp(root, Xml("Name"), Xml(kRootName))) return nullptr;
    return document;
}

// Every "Schedule" element that carries an entry, parsed.
template <typename Visit>
void ForEachEntry(xmlNode* root, Visit&& visit) {
    // A null root gives no iterations. Elements with another name, and "Schedule" elements without
    // the attribute, are skipped. The visitor returns false to stop the walk.
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (!platform::xml::IsElement(child, kEntryName)) continue;
        const std::optional<std::wstring> text = platform::xml::Attribute(child, kEntryAttribute);
        if (text && !visit(child, ParseScheduleNode(*text))) return;
    }
}

}  // namespace

std::wstring ScheduleFilePath() {
    // Applying FolderOf twice drops the version and product levels; for example,
    // A\Maker\Product\1.1 gives A\Maker. The folder is created on every call, and that result is
    // ignored.
    const std::wstring makerFolder = platform::FolderOf(platform::FolderOf(config::Config().userDataFolder));
    const std::wstring folder = platform::JoinPath(makerFolder, L"Backup Schedule");
    (void)platform::CreateFolderTree(folder);
    return platform::JoinPath(folder, L"BackupSchedule.xml");
}

// Only opens the mutex; nothing is locked until Load or Save.
ScheduleFile::ScheduleFile() : mutex_(kScheduleMutexName) {}

ScheduleFile::~ScheduleFile() {
    Unlock();
}

// Once locked, further calls return at once, so a Save after Load does not acquire the mutex a
// second time. Unlock releases it exactly once.
bool ScheduleFile::Lock() {
    if (locked_) return true;
    locked_ = mutex_.valid() && mutex_.Acquire(INFINITE);
    if (!locked_) OutputDebugStringW(L"WaitForSingleObject(mutex)\n");
    return locked_;
}

void ScheduleFile::Unlock() {
    if (!locked_) return;
    // locked_ is cleared first, so a second Unlock, such as the destructor after Save, does
    // nothing.
    locked_ = false;
    if (!ReleaseMutex(mutex_.handle())) OutputDebugStringW(L"ReleaseMutex()\n");
}

bool ScheduleFile::Load() {
    if (!Lock()) return false;
    // Cleared before reparsing, so a failed parse leaves no pointer into the replaced document.
    root_ = nullptr;
    document_ = platform::xml::ParseFile(ScheduleFilePath());
    if (document_) root_ = xmlDocGetRootElement(document_.get());
    // A missing, unparsable or rootless file gives a fresh empty document. Load fails only when
    // locking or building that document fails.
    if (!root_) {
        document_ = NewDocument();
        root_ = document_ ? xmlDocGetRootElement(document_.get()) : nullptr;
    }
    return root_ != nullptr;
}

std::vector<ScheduleNode> ScheduleFile::AllEntries() const {
    std::vector<ScheduleNode> nodes;
    ForEachEntry(root_, [&nodes](xmlNode*, const ScheduleNode& node) {
        nodes.push_back(node);
        return true;
    });
    return nodes;
}

std::vector<ScheduleNode> ScheduleFile::Enumerate() const {
    std::vector<ScheduleNode> nodes = AllEntries();
    // Project files are checked on disk each time this is called, so the result can change between
    // calls.
    std::erase_if(nodes, [](const ScheduleNode& node) { return !platform::FileExists(node.projectFile); });
    return nodes;
}

std::optional<ScheduleNode> ScheduleFile::GetById(std::wstring_view id) const {
    for (const ScheduleNode& node : Enumerate()) {
        if (platform::EqualsNoCase(node.nodeId, id)) return node;
    }
    return std::nullopt;
}

xmlNode* ScheduleFile::FindEntry(std::wstring_view id) const {
    xmlNode* found = nullptr;
    // Returning false once found is set stops the walk at the first element with a matching id.
    ForEachEntry(root_, [&](xmlNode* element, const ScheduleNode& node) {
        if (platform::EqualsNoCase(node.nodeId, id)) found = element;
        return found == nullptr;
    });
    return found;
}

bool ScheduleFile::AddOrReplace(const ScheduleNode& node) {
    if (!root_) return false;
    // Removing first means the new element is appended last. Only the first element with the same
    // id goes, so any duplicates stay.
    Remove(node.nodeId);
    xmlNode* element = xmlNewDocNode(document_.get(), nullptr, Xml(kEntryName), nullptr);
    const std::string text = platform::ToUtf8(FormatScheduleNode(node));
    if (!element || !xmlNewProp(element, Xml(kEntryAttribute), Xml(text.c_str()))) {
        // The element is not linked yet, so it is freed here rather than with the document.
        xmlFreeNode(element);
        return false;
    }
    xmlAddChild(root_, element);
    return true;
}

void ScheduleFile::Remove(std::wstring_view id) {
    if (xmlNode* element = FindEntry(id)) {
        xmlUnlinkNode(element);
        xmlFreeNode(element);
    }
}

bool ScheduleFile::Save() {
    if (!root_ || !Lock()) return false;
    xmlChar* bytes = nullptr;
    int size = 0;
    // libxml2 allocates bytes; they are freed with xmlFree whether or not the write succeeds.
    xmlDocDumpMemoryEnc(document_.get(), &bytes, &size, "UTF-16");
    const bool written = bytes && size > 0 && platform::WriteFileAtomically(ScheduleFilePath(), bytes, size);
    xmlFree(bytes);
    // The other programs are told only after a successful write, and the lock is released on every
    // path after it was taken.
    if (written) NotifyScheduleChanged();
    Unlock();
    return written;
}

}  // namespace schedule
