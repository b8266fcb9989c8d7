/*
 * Builds and reads the project XML document through the DomDocument wrapper. DocumentBuilder does
 * the writing. AppendProject must come first, because it creates the Option and Content elements
 * that AppendCategoryName and AppendContent then fill. Save comes last: it inserts the
 * declaration, takes the XML text and writes it as UTF-16. Each read loads the file anew: Read
 * copies the Project attributes and every Option child into a ProjectRecord, and ReadContent
 * rebuilds the folder selection from the Content elements. The comment and drive-table conversions
 * are free functions, so the writer and the reader share one text format.
 */
#include "project/project_document.h"

#include <cwchar>

#include "platform/atomic_file.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "project/dom_document.h"

namespace project {
namespace {

// Passed to InsertDeclaration before the text is taken; kDeclaration holds the same declaration as
// full text and replaces whatever declaration the component returns.
constexpr wchar_t kDeclarationData[] = L"version='1.0' encoding='UTF-16'";
constexpr wchar_t kDeclaration[] = L"<?xml version='1.0' encoding='UTF-16'?>";

// The component's XML text with the declaration the file needs: some DOM
// components leave the encoding out of their XML text, since the text itself
// is UTF-16.
std::wstring WithFileDeclaration(const std::wstring& xml) {
    // A declaration from the component is replaced by kDeclaration, keeping everything after its
    // "?>"; text without one, or with an unterminated "<?xml", gets kDeclaration and a CR LF in
    // front.
    if (xml.starts_with(L"<?xml")) {
        const size_t end = xml.find(L"?>");
        if (end != std::wstring::npos) return kDeclaration + xml.substr(end + 2);
    }
    return kDeclaration + (L"\r\n" + xml);
}

// Base-10 parse of the leading digits; text with no number, such as "junk", gives 0, and any
// characters after the digits are ignored.
int ToInt(const std::wstring& text) {
    return static_cast<int>(wcstol(text.c_str(), nullptr, 10));
}

// The folder's own name: the last component without a trailing backslash
// ("C:" for a drive root).
std::wstring ContentName(const std::wstring& path) {
    std::wstring trimmed = platform::WithoutTrailingBackslash(path);
    // A three-character path with a colon second, as "C:\" can be, loses its backslash here and
    // becomes "C:".
    if (trimmed.size() == 3 && trimmed[1] == L':') trimmed.pop_back();
    const std::wstring name = platform::FileNameOf(trimmed);
    // When the last component comes back empty, the trimmed path itself is the name; the
    // drive-root test expects Name "C:" in the file.
    return name.empty() ? trimmed : name;
}

// Shell items, names without a folder and bare server roots cannot be asked
// whether they still exist; they are kept.
bool CanTestExistence(const std::wstring& path) {
    // A path containing "::" anywhere, or with no backslash at all, returns false, so shell item
    // paths are never tested.
    if (path.find(L"::") != std::wstring::npos || path.find(L'\\') == std::wstring::npos) return false;
    // A server root such as \\server has no backslash after its leading pair; \\server\share has
    // one and is tested.
    const bool serverRoot = path.starts_with(L"\\\\") && path.find(L'\\', 2) == std::wstring::npos;
    return !serverRoot;
}

// Untestable paths count as present, so only a testable path that FolderExists rejects is dropped.
bool StillThere(const std::wstring& path) {
    return !CanTestExistence(path) || platform::FolderExists(path);
}

// Holds the document and the two elements the later appends target; option_ and content_ stay null
// until AppendProject succeeds, so AppendCategoryName and AppendContent must follow it.
class DocumentBuilder {
public:
    explicit DocumentBuilder(DomDocument document) : document_(std::move(document)) {}

    // "Project", "Backup", "Option" with every option element, and "Content".
    bool AppendProject(const ProjectRecord& record, int32_t kind) {
        // A fresh StopID on every build, so each save of the same record gives a new stop identity
        // while prjID repeats the record's projectId.
        const std::optional<GUID> stopId = platform::NewGuid();
        DomNode project = document_.AppendElement(document_.Root(), L"Project");
        if (!stopId || !project || !document_.SetAttribute(project, L"prjID", platform::GuidToText(record.projectId)) ||
            !document_.SetAttribute(project, L"StopID", platform::GuidToText(*stopId)))
            return false;
        const DomNode backup = document_.AppendElement(project, L"Backup");
        if (!backup) return false;
        option_ = document_.AppendElement(backup, L"Option");
        // Content is only created when Option was, so a null content_ covers either failure, and
        // the options are then not written.
        content_ = option_ ? document_.AppendElement(backup, L"Content") : nullptr;
        return content_ && AppendOptions(record, kind);
    }

    // Appended after the nine options that AppendProject wrote, so the category copy's path is the
    // last Option child.
    bool AppendCategoryName(const std::wstring& path) {
        return document_.AppendTextElement(option_, L"CategoryName", path) != nullptr;
    }

    // Each top-level folder goes straight under Content; the first failure stops the loop, and
    // WriteTree then never reaches Save.
    bool AppendContent(const ContentTree& selection) {
        for (const ContentFolder& folder : selection) {
            if (!AppendFolder(content_, folder)) return false;
        }
        return true;
    }

    // The file holds the document's XML text as UTF-16 LE with a byte-order
    // mark, written by this program rather than by the component's own save,
    // which on some systems writes UTF-8 bytes under a UTF-16 declaration.
    // Written to a temporary file first, so a crash keeps the old file.
    bool Save(const std::wstring& path) {
        // Each step returns false before the file is touched; the declaration goes in before
        // XmlText so the text starts with one that WithFileDeclaration can replace.
        if (!document_.InsertDeclaration(kDeclarationData)) return false;
        const std::optional<std::wstring> text = document_.XmlText();
        return text && platform::WriteUtf16FileAtomically(path, WithFileDeclaration(*text));
    }

private:
    bool AppendOptions(const ProjectRecord& record, int32_t kind) {
        // The nine options in the order the file holds them. Compression, Verify and Filter are
        // not written, although ReadOption accepts them. Numbers are written in decimal and read
        // back with ToInt.
        const std::pair<const wchar_t*, std::wstring> options[] = {
            {L"DriveInfo", DriveInfoText(record.driveTable)},
            {L"Password", record.password},
            {L"ProjectName", record.projectName},
            {L"BackupType", std::to_wstring(record.backupType)},
            {L"STComment", CommentToFile(record.comment)},
            {L"DestType", std::to_wstring(record.destType)},
            {L"Path", record.destPath},
            {L"BackupProject", std::to_wstring(kind)},
            {L"FilterHiddenFile", std::to_wstring(record.filterHiddenFiles)},
        };
        for (const auto& [name, text] : options) {
            if (!document_.AppendTextElement(option_, name, text)) return false;
        }
        return true;
    }

    // Wholly selected subfolders, then files, then partly selected subfolders;
    // folders gone from the disk are left out with everything below them.
    bool AppendFolder(const DomNode& parent, const ContentFolder& folder) {
        // A vanished folder writes nothing yet reports success, so its siblings carry on; only a
        // failing DOM call returns false.
        if (!StillThere(folder.path)) return true;
        const DomNode element = document_.AppendElement(parent, L"Folder");
        if (!element || !document_.SetAttribute(element, L"Name", ContentName(folder.path)) ||
            !document_.SetAttribute(element, L"State", std::to_wstring(static_cast<int>(folder.state))))
            return false;
        // A wholly selected folder stands for everything below it, so its subfolders and files are
        // never written.
        if (folder.state == ContentState::Whole) return true;
        for (const ContentFolder& sub : folder.folders) {
            // Two passes over folder.folders give the order wholes, files, partials whatever order
            // the selection holds; a subfolder in any other state is written by neither pass.
            if (sub.state == ContentState::Whole && !AppendFolder(element, sub)) return false;
        }
        for (const std::wstring& file : folder.files) {
            // Files carry only their name and are always written with the Whole state.
            const DomNode leaf = document_.AppendElement(element, L"File");
            if (!leaf || !document_.SetAttribute(leaf, L"Name", file) ||
                !document_.SetAttribute(leaf, L"State", std::to_wstring(static_cast<int>(ContentState::Whole))))
                return false;
        }
        for (const ContentFolder& sub : folder.folders) {
            if (sub.state == ContentState::Partial && !AppendFolder(element, sub)) return false;
        }
        return true;
    }

    DomDocument document_;
    DomNode option_;
    DomNode content_;
};

// One option element into the record; unknown names are ignored.
bool ReadOption(const DomNode& node, ProjectRecord& record) {
    const std::optional<std::wstring> name = NodeName(node);
    if (!name) return false;
    // Filter is the one option with children: its Include and Exclude texts go to the two lists,
    // other children are skipped, and a later Include or Exclude overwrites an earlier one.
    if (*name == L"Filter") {
        const std::optional<std::vector<DomNode>> children = ChildNodes(node);
        if (!children) return false;
        for (const DomNode& child : *children) {
            const std::optional<std::wstring> childName = NodeName(child);
            if (!childName) return false;
            if (*childName != L"Include" && *childName != L"Exclude") continue;
            const std::optional<std::wstring> text = NodeText(child);
            if (!text) return false;
            (*childName == L"Include" ? record.includeList : record.excludeList) = *text;
        }
        return true;
    }
    // Every other option is matched against the number and text tables; a name found in no table,
    // such as Unknown, changes nothing and still returns true.
    const std::optional<std::wstring> text = NodeText(node);
    if (!text) return false;
    const std::pair<const wchar_t*, int32_t*> numbers[] = {
        {L"Compression", &record.compression},   {L"BackupType", &record.backupType},
        {L"DestType", &record.destType},         {L"Verify", &record.verify},
        {L"BackupProject", &record.projectKind}, {L"FilterHiddenFile", &record.filterHiddenFiles},
    };
    for (const auto& [key, field] : numbers) {
        // Non-numeric text stores 0 rather than failing, as the BackupType "junk" case in the
        // tests shows.
        if (*name == key) *field = ToInt(*text);
    }
    const std::pair<const wchar_t*, std::wstring*> texts[] = {
        {L"Password", &record.password},
        {L"ProjectName", &record.projectName},
        {L"CategoryName", &record.categoryFile},
        {L"Path", &record.destPath},
    };
    for (const auto& [key, field] : texts) {
        if (*name == key) *field = *text;
    }
    // The comment and the drive table need converting rather than a plain copy, so they sit
    // outside the tables.
    if (*name == L"STComment") record.comment = CommentFromFile(*text);
    if (*name == L"DriveInfo") record.driveTable = ParseDriveInfo(*text);
    return true;
}

// A missing attribute gives an empty string; nullopt comes only when the attribute list cannot be
// read, so callers cannot tell an absent Name from an empty one.
std::optional<std::wstring> AttributeValue(const DomNode& node, const wchar_t* name) {
    const auto attributes = Attributes(node);
    if (!attributes) return std::nullopt;
    for (const auto& [key, value] : *attributes) {
        if (key == name) return value;
    }
    return std::wstring();
}

// The path of a "Folder" element below `parentPath` (empty at the top, where
// "C:" stands for the drive root "C:\").
std::wstring ContentPath(const std::wstring& parentPath, const std::wstring& name) {
    // Below the top, names are joined to the parent path. At the top, only a two-character drive
    // name gains a backslash ("C:" becomes "C:\"); any other name, such as "src", stays as
    // written, because the writer stored only the last component.
    if (!parentPath.empty()) return platform::JoinPath(parentPath, name);
    return name.size() == 2 && name[1] == L':' ? name + L"\\" : name;
}

// Reads the Folder and File children of one element, recursing only into partly selected folders.
// `files` is null for a Content element, so top-level File elements are dropped; other child
// nodes, such as text between elements, are skipped.
bool ReadFolderChildren(const DomNode& element, const std::wstring& path, std::vector<ContentFolder>& folders,
                        std::vector<std::wstring>* files) {
    const std::optional<std::vector<DomNode>> children = ChildNodes(element);
    if (!children) return false;
    for (const DomNode& child : *children) {
        const std::optional<std::wstring> kind = NodeName(child);
        if (!kind) return false;
        if (*kind != L"Folder" && *kind != L"File") continue;
        const std::optional<std::wstring> name = AttributeValue(child, L"Name");
        const std::optional<std::wstring> state = AttributeValue(child, L"State");
        if (!name || !state) return false;
        if (*kind == L"File") {
            if (files) files->push_back(*name);
            continue;
        }
        ContentFolder folder;
        folder.path = ContentPath(path, *name);
        // Only the Partial number reads as Partial; any other value, including text that ToInt
        // turns into 0, reads as Whole.
        folder.state =
            ToInt(*state) == static_cast<int>(ContentState::Partial) ? ContentState::Partial : ContentState::Whole;
        // Children of a whole folder are ignored, matching the writer, which never writes them.
        if (folder.state == ContentState::Partial &&
            !ReadFolderChildren(child, folder.path, folder.folders, &folder.files))
            return false;
        folders.push_back(std::move(folder));
    }
    return true;
}

// A new document for each load; a missing or malformed file gives nullopt, as the tests check.
std::optional<DomDocument> LoadDocument(const std::wstring& path) {
    std::optional<DomDocument> document = DomDocument::Create();
    if (!document || !document->Load(path)) return std::nullopt;
    return document;
}

}  // namespace

// Concatenates each entry's GUID text in index order with no separator, so entry i occupies
// characters i*38 to i*38+37.
std::wstring DriveInfoText(const DriveEntries& entries) {
    std::wstring text;
    for (const GUID& entry : entries) text += platform::GuidToText(entry);
    return text;
}

DriveEntries ParseDriveInfo(const std::wstring& text) {
    DriveEntries entries{};
    // Stops at the entry count or at the first slice that would run past the text: 134 characters
    // give three whole slices and leave the rest zero. Each slice is parsed on its own, so one
    // invalid slice zeroes only its own entry.
    for (size_t i = 0; i < entries.size() && (i + 1) * platform::kGuidTextLength <= text.size(); ++i) {
        const auto slice = std::wstring_view(text).substr(i * platform::kGuidTextLength, platform::kGuidTextLength);
        entries[i] = platform::GuidFromText(slice).value_or(GUID{});
    }
    return entries;
}

std::wstring CommentToFile(const std::wstring& comment) {
    std::wstring text;
    for (size_t i = 0; i < comment.size(); ++i) {
        // Only a CR directly followed by LF is rewritten; a lone CR or LF is copied, and the extra
        // increment consumes the pair as one step.
        if (comment[i] == L'\r' && i + 1 < comment.size() && comment[i + 1] == L'\n') {
            text += L"\n\n";
            ++i;
        } else {
            text += comment[i];
        }
    }
    return text;
}

std::wstring CommentFromFile(const std::wstring& text) {
    std::wstring comment;
    for (size_t i = 0; i < text.size(); ++i) {
        // Pairs are taken left to right, so "\n\n\n" becomes CR LF followed by a lone LF, and a
        // single LF is kept as it is.
        if (text[i] == L'\n' && i + 1 < text.size() && text[i + 1] == L'\n') {
            comment += L"\r\n";
            ++i;
        } else {
            comment += text[i];
        }
    }
    return comment;
}

bool ProjectDocumentWriter::WriteTree(const std::wstring& path, const ContentTree& selection,
                                      const ProjectRecord& record) {
    // Any failure before Save leaves the target file untouched; from here on the builder owns the
    // moved document.
    std::optional<DomDocument> document = DomDocument::Create();
    if (!document) return false;
    DocumentBuilder builder(std::move(*document));
    return builder.AppendProject(record, kTreeProject) && builder.AppendContent(selection) && builder.Save(path);
}

bool ProjectDocumentWriter::WriteCategory(const std::wstring& path, const ProjectRecord& record,
                                          const std::wstring& categoryFilePath) const {
    // Like WriteTree, but with the writer's category kind and a CategoryName option instead of
    // folders; the Content element is still created and stays empty.
    std::optional<DomDocument> document = DomDocument::Create();
    if (!document) return false;
    DocumentBuilder builder(std::move(*document));
    return builder.AppendProject(record, categoryKind_) && builder.AppendCategoryName(categoryFilePath) &&
           builder.Save(path);
}

// Fields the file does not mention keep whatever `record` held; nothing is reset first.
bool ProjectDocumentReader::Read(const std::wstring& path, ProjectRecord& record) {
    const std::optional<DomDocument> document = LoadDocument(path);
    if (!document) return false;
    // Both lookups span the whole document, so several Project or Option elements are all read,
    // with later ones overwriting earlier values.
    const auto projects = document->ElementsByTagName(L"Project");
    const auto options = document->ElementsByTagName(L"Option");
    if (!projects || !options) return false;
    for (const DomNode& project : *projects) {
        const auto attributes = Attributes(project);
        if (!attributes) return false;
        for (const auto& [name, value] : *attributes) {
            // Other attributes are ignored; the identity texts are kept as read and not parsed.
            if (name == L"prjID") record.projectIdText = value;
            if (name == L"StopID") record.stopIdText = value;
        }
    }
    for (const DomNode& option : *options) {
        const std::optional<std::vector<DomNode>> children = ChildNodes(option);
        if (!children) return false;
        for (const DomNode& child : *children) {
            if (!ReadOption(child, record)) return false;
        }
    }
    return true;
}

std::optional<ContentTree> ProjectDocumentReader::ReadContent(const std::wstring& path) {
    const std::optional<DomDocument> document = LoadDocument(path);
    if (!document) return std::nullopt;
    const auto contents = document->ElementsByTagName(L"Content");
    if (!contents) return std::nullopt;
    // Folders from every Content element go into one tree; the empty parent path lets top-level
    // drive names regain their backslash.
    ContentTree tree;
    for (const DomNode& content : *contents) {
        if (!ReadFolderChildren(content, {}, tree, nullptr)) return std::nullopt;
    }
    return tree;
}

}  // namespace project
