/*
 * Reads and writes a set's catalogue as XML: a "BACKUPSET" root holding a "BACKUP" element with a
 * GUID attribute and one child element per field. Writing builds the tree with libxml, saves it to
 * a buffer behind a fixed declaration, and replaces the file atomically. Reading tolerates missing
 * trailing elements. A finished set gets two copies: one in its save folder and one in the local
 * catalogue folder. Each name comes from a timestamp plus a counter and is claimed as an empty
 * file before it is written, so an unwritten claim must be given back with Unclaim.
 */
#include "engine/catalogue/catalogue.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cwchar>
#include <memory>

#include "config/configuration.h"
#include "platform/atomic_file.h"
#include "platform/filetime.h"
#include "platform/guid.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml/xml_file.h"

namespace engine {

namespace {

namespace xml = platform::xml;

// Prepended by hand because the save below uses XML_SAVE_NO_DECL, so the declaration names no
// encoding.
constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>\n";

const xmlChar* Name(const char* name) {
    return reinterpret_cast<const xmlChar*>(name);
}

// The elements of "BACKUP", in the order they are written and read.
enum class Field {
    Password,
    ProjectName,
    Comment,
    SaveTo,
    TotalSize,
    TotalFileNum,
    BackupType,
    BackupProject,
    SaveInHd,
    BackupTime,
    DestDozFile,
    DriveInfo
};
// Indexed by Field's value: a field added to one list must take the same position in the other.
constexpr const char* kFieldNames[] = {"PASSWORD",  "PROJECTNAME",  "COMMENT",     "SAVETO",
                                       "TOTALSIZE", "TOTALFILENUM", "BACKUPTYPE",  "BACKUPPROJECT",
                                       "SAVEINHD",  "BACKUPTIME",   "DestDOZFile", "DriveInfo"};

void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // matched again: "a&b" becomes "a&amp;b", and the next search starts at index 6.
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Element content as stored: markup characters as entity references, and each
// CR LF as two line feeds (XML would fold a CR LF into one line feed).
std::wstring EncodeText(std::wstring_view text) {
    // xmlNewChild takes its content as markup in which entity references are resolved, so the text
    // is escaped here. "&" goes first so that the later references are not escaped twice.
    std::wstring encoded(text);
    ReplaceAll(encoded, L"&", L"&amp;");
    ReplaceAll(encoded, L"<", L"&lt;");
    ReplaceAll(encoded, L">", L"&gt;");
    ReplaceAll(encoded, L"\"", L"&quot;");
    ReplaceAll(encoded, L"'", L"&apos;");
    // Every field is encoded this way, but only Comment is decoded back: "a\r\nb" is stored as
    // "a\n\nb".
    ReplaceAll(encoded, L"\r\n", L"\n\n");
    return encoded;
}

// Two line feeds were one CR LF; any other line feed becomes CR LF too.
std::wstring DecodeComment(std::wstring_view text) {
    std::wstring decoded;
    decoded.reserve(text.size());
    // Trace "a\n\nb": the first line feed follows 'a', so "\r\n" is added and the second line feed
    // is skipped, giving "a\r\nb". A line feed right after a kept '\r' is copied as it is.
    // "\n\n\n" becomes "\r\n\r\n".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\n' || (!decoded.empty() && decoded.back() == L'\r')) {
            decoded += text[i];
            continue;
        }
        decoded += L"\r\n";
        if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    }
    return decoded;
}

std::wstring FieldText(const BackupSetRecord& record, Field field) {
    switch (field) {
        case Field::Password:
            return record.password;
        case Field::ProjectName:
            return record.projectName;
        case Field::Comment:
            return record.comment;
        case Field::SaveTo:
            return record.saveTo;
        case Field::TotalSize:
            return std::to_wstring(record.totalSize);
        case Field::TotalFileNum:
            return std::to_wstring(record.totalFileNum);
        case Field::BackupType:
            return std::to_wstring(record.backupType);
        case Field::BackupProject:
            return std::to_wstring(record.backupProject);
        case Field::SaveInHd:
            return std::to_wstring(record.saveInHd);
        case Field::BackupTime:
            return std::to_wstring(record.backupTime);
        case Field::DestDozFile:
            return record.destDozFile;
        case Field::DriveInfo: {
            std::wstring text;
            // The GUID texts are joined without separators, so entry n starts at n *
            // kGuidTextLength when read back.
            for (const DriveIdentity& identity : record.driveTable) text += platform::GuidToText(identity);
            return text;
        }
    }
    return {};
}

void StoreField(BackupSetRecord& record, Field field, const std::wstring& text) {
    switch (field) {
        case Field::Password:
            record.password = text;
            break;
        case Field::ProjectName:
            record.projectName = text;
            break;
        case Field::Comment:
            record.comment = DecodeComment(text);
            break;
        case Field::SaveTo:
            record.saveTo = text;
            break;
        case Field::TotalSize:
            record.totalSize = xml::LeadingNumber(text);
            break;
        case Field::TotalFileNum:
            record.totalFileNum = xml::LeadingNumber(text);
            break;
        case Field::BackupType:
            record.backupType = static_cast<int32_t>(xml::LeadingNumber(text));
            break;
        case Field::BackupProject:
            record.backupProject = static_cast<int32_t>(xml::LeadingNumber(text));
            break;
        case Field::SaveInHd:
            record.saveInHd = static_cast<int32_t>(xml::LeadingNumber(text));
            break;
        case Field::BackupTime:
            record.backupTime = xml::LeadingNumber(text);
            break;
        case Field::DestDozFile:
            record.destDozFile = text;
            break;
        case Field::DriveInfo:
            // Only fills as many entries as the record's table already holds. A slot beyond the
            // text, or whose text does not parse, gets a value-initialised GUID.
            for (size_t n = 0; n < record.driveTable.size(); ++n) {
                const size_t at = n * platform::kGuidTextLength;
                const std::optional<GUID> identity =
                    at < text.size()
                        ? platform::GuidFromText(std::wstring_view(text).substr(at, platform::kGuidTextLength))
                        : std::nullopt;
                record.driveTable[n] = identity.value_or(GUID{});
            }
            break;
    }
}

// Fields are read in order; the chain stops at the first missing element.
void ReadFields(const xmlNode* backup, BackupSetRecord& record) {
    for (int n = 0; n < static_cast<int>(std::size(kFieldNames)); ++n) {
        // Elements are found by name, so their order in the file does not matter. Only the first
        // missing name ends the chain.
        const xmlNode* element = xml::FirstChildElement(backup, kFieldNames[n]);
        if (!element) {
            // When the chain breaks at SaveInHd or earlier, saveInHd was never read and is set to
            // 0. The later fields keep their defaults.
            if (n <= static_cast<int>(Field::SaveInHd)) record.saveInHd = 0;
            return;
        }
        StoreField(record, static_cast<Field>(n), xml::Text(element));
    }
}

std::wstring CatalogueTimeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[16];
    // Twelve digits, two for each part, with the year taken modulo 100. Sixteen characters hold
    // them and the terminator.
    swprintf(stamp, 16, L"%02u%02u%02u%02u%02u%02u", now.wYear % 100u, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    return stamp;
}

// Gives back a name NewCatalogueName claimed and that was never written; false.
bool Unclaim(const std::wstring& name) {
    (void)DeleteFileW(name.c_str());
    // Returns false so that a failing caller can return its result directly.
    return false;
}

}  // namespace

bool WriteCatalogue(const BackupSetRecord& record, const std::wstring& path) {
    const xml::Document doc{xmlNewDoc(Name("1.0"))};
    if (!doc) return false;
    xmlNode* root = xmlNewDocNode(doc.get(), nullptr, Name("BACKUPSET"), nullptr);
    if (!root) return false;
    xmlDocSetRootElement(doc.get(), root);
    xmlNode* backup = xmlNewChild(root, nullptr, Name("BACKUP"), nullptr);
    if (!backup) return false;
    // A record without a GUID gets a fresh one in the file only: the const record is left
    // unchanged, so each such write produces a different GUID.
    std::wstring guid = record.guid;
    if (guid.empty()) {
        const std::optional<GUID> fresh = platform::NewGuid();
        if (!fresh) return false;
        guid = platform::GuidToText(*fresh);
    }
    if (!xmlNewProp(backup, Name("GUID"), Name(platform::ToUtf8(guid).c_str()))) return false;
    for (int n = 0; n < static_cast<int>(std::size(kFieldNames)); ++n) {
        const std::string content = platform::ToUtf8(EncodeText(FieldText(record, static_cast<Field>(n))));
        if (!xmlNewChild(backup, nullptr, Name(kFieldNames[n]), Name(content.c_str()))) return false;
    }
    // UTF-8 content under a declaration without an encoding, unformatted.
    const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer{xmlBufferCreate(), &xmlBufferFree};
    if (!buffer) return false;
    xmlSaveCtxt* save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    if (!save) return false;
    const bool saved = xmlSaveDoc(save, doc.get()) >= 0;
    // Closing flushes the context into the buffer, so both the save result and the close result
    // must succeed.
    if (xmlSaveClose(save) < 0 || !saved) return false;
    const std::string bytes =
        std::string(kDeclaration) + std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                                static_cast<size_t>(xmlBufferLength(buffer.get())));
    return platform::WriteFileAtomically(path, bytes);
}

std::optional<BackupSetRecord> ReadCatalogue(const std::wstring& path) {
    if (path.empty()) return std::nullopt;
    const xml::Document doc = xml::ParseFile(path);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return std::nullopt;
    BackupSetRecord record;
    record.sourceCatalogue = path;
    // Every element child of the root that has a non-empty GUID is read into the same record, so a
    // later one overrides the fields it has. A root without such a child still yields a record,
    // with an empty guid.
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        std::optional<std::wstring> guid = xml::Attribute(child, "GUID");
        if (!guid || guid->empty()) continue;
        record.guid = std::move(*guid);
        ReadFields(child, record);
    }
    return record;
}

std::wstring LocalCatalogueFolder() {
    const std::wstring folder = platform::JoinPath(config::Config().userDataFolder, kLocalCatalogueFolderName);
    (void)platform::CreateFolderTree(folder);
    return folder;
}

std::optional<std::wstring> NewCatalogueName(const std::wstring& folder) {
    if (!platform::CreateFolderTree(folder)) return std::nullopt;
    const std::wstring stem = platform::JoinPath(folder, CatalogueTimeStamp());
    // Counter 0 adds no suffix, and then 1 to 10000 are tried. ClaimNewFile creates the file, so
    // two calls within the same second get different names. The caller must then write the file or
    // Unclaim it.
    for (int counter = 0; counter <= 10000; ++counter) {
        const std::wstring name = stem + (counter ? std::to_wstring(counter) : L"") + kCatalogueExtension;
        switch (platform::ClaimNewFile(name)) {
            case platform::ClaimResult::Claimed:
                return name;
            case platform::ClaimResult::Taken:
                continue;
            case platform::ClaimResult::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<BackupSetRecord> ListLocalCatalogues() {
    std::vector<BackupSetRecord> records;
    const std::wstring folder = LocalCatalogueFolder();
    WIN32_FIND_DATAW found;
    const platform::UniqueFindHandle find{
        FindFirstFileW(platform::JoinPath(folder, std::wstring(L"*") + kCatalogueExtension).c_str(), &found)};
    if (!find) return records;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring path = platform::JoinPath(folder, found.cFileName);
        // Unlike ListBackupSets, unreadable files are dropped here, and records without a GUID are
        // kept in search order.
        if (std::optional<BackupSetRecord> record = ReadCatalogue(path)) {
            record->localCatalogue = path;
            records.push_back(std::move(*record));
        }
    } while (FindNextFileW(find.get(), &found));
    return records;
}

bool StoreCatalogueOfSet(BackupSetRecord& record) {
    const std::optional<std::wstring> inSet = NewCatalogueName(record.saveTo);
    if (!inSet) return false;
    // The GUID is set before the first write so that both copies and the caller's record carry the
    // same one.
    if (record.guid.empty()) {
        const std::optional<GUID> fresh = platform::NewGuid();
        if (!fresh) return false;
        record.guid = platform::GuidToText(*fresh);
    }
    // Set before writing, so the stored catalogue names its own path in the set.
    record.destDozFile = *inSet;
    if (!WriteCatalogue(record, *inSet)) return Unclaim(*inSet);
    const std::optional<std::wstring> local = NewCatalogueName(LocalCatalogueFolder());
    if (!local) return false;
    // FALSE lets the copy replace the empty file that NewCatalogueName claimed. On failure, only
    // the local claim is given back.
    if (!CopyFileW(inSet->c_str(), local->c_str(), FALSE)) return Unclaim(*local);
    record.localCatalogue = *local;
    return true;
}

std::optional<BackupSetRecord> ImportCatalogue(const std::wstring& chosenPath, const std::wstring& replaceLocal) {
    std::optional<BackupSetRecord> record = ReadCatalogue(chosenPath);
    if (!record) return std::nullopt;
    // The record now points at the folder where the chosen file lies, which is how a moved set is
    // followed.
    record->saveTo = platform::WithTrailingBackslash(platform::FolderOf(chosenPath));
    record->destDozFile = chosenPath;
    const std::optional<std::wstring> local =
        replaceLocal.empty() ? NewCatalogueName(LocalCatalogueFolder()) : std::optional{replaceLocal};
    if (!local) return std::nullopt;
    if (!WriteCatalogue(*record, *local)) {
        // Only a freshly claimed name is given back. A replaced local copy is left as it was.
        if (replaceLocal.empty()) (void)Unclaim(*local);
        return std::nullopt;
    }
    record->localCatalogue = *local;
    return record;
}

}  // namespace engine
