/*
 * Converts between the XML filter file and two in-memory forms. The file's FILTERS root holds
 * SELECTINCLUDE plus INCLUDE and EXCLUDE lists of FILTER elements, each with EXTENSION and
 * DESCRIPTION. The editor uses "description(*.ext)" lines in FilterLists, and the engine uses
 * upper-case extensions in FilterSet. BuildFilterStrings turns the list in force into one dotted
 * string, which AcceptByFilter searches for each file name. WriteExtensionListFiles stores both
 * lists' dotted strings as raw UTF-16 files.
 */
#include "selection/filters.h"

#include "config/configuration.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml/xml_file.h"

namespace selection {

namespace xml = platform::xml;

namespace {

struct FilterEntry {
    std::wstring extension;
    std::wstring description;
};

std::vector<FilterEntry> ReadFilterEntries(const xmlNode* list) {
    std::vector<FilterEntry> entries;
    // A null list yields no entries. Text and comment nodes between elements are skipped, and any
    // element child counts as a filter whatever its name.
    for (const xmlNode* filter = list ? list->children : nullptr; filter; filter = filter->next) {
        if (filter->type != XML_ELEMENT_NODE) continue;
        entries.push_back({xml::Text(xml::FirstChildElement(filter, "EXTENSION")),
                           xml::Text(xml::FirstChildElement(filter, "DESCRIPTION"))});
    }
    return entries;
}

void ReadIncludeMode(const xmlNode* root, int32_t& mode) {
    const std::wstring text = xml::Text(xml::FirstChildElement(root, "SELECTINCLUDE"));
    // An absent or empty SELECTINCLUDE leaves `mode` as the caller had it.
    if (!text.empty()) mode = static_cast<int32_t>(xml::LeadingNumber(text));
}

bool WriteList(xml::Writer& writer, const char* name, const std::vector<std::wstring>& lines) {
    bool ok = writer.StartElement(name);
    for (const std::wstring& line : lines) {
        std::wstring description;
        std::wstring extension;
        // The parts are fresh locals, so a line SplitFilterLine cannot split writes empty parts.
        // "Pictures(*.jpg)" writes EXTENSION "jpg" and DESCRIPTION "Pictures".
        SplitFilterLine(line, description, extension);
        // Once a write fails, `ok` short-circuits every later write, though the loop still runs to
        // the end.
        ok = ok && writer.StartElement("FILTER") && writer.WriteElement("EXTENSION", extension) &&
             writer.WriteElement("DESCRIPTION", description) && writer.EndElement();
    }
    return ok && writer.EndElement();
}

// The extensions of a list element, upper case; entries without an
// extension filter nothing and are left out.
std::vector<std::wstring> ReadExtensions(const xmlNode* list) {
    std::vector<std::wstring> extensions;
    for (const FilterEntry& entry : ReadFilterEntries(list))
        if (!entry.extension.empty()) extensions.push_back(platform::ToUpper(entry.extension));
    return extensions;
}

}  // namespace

std::wstring FilterLine(std::wstring_view description, std::wstring_view extension) {
    return std::wstring(description) + L"(*." + std::wstring(extension) + L")";
}

void SplitFilterLine(std::wstring_view line, std::wstring& description, std::wstring& extension) {
    // Tracing "Pictures(*.jpg)": the "(" at 8 gives the description "Pictures", and the "." at 10
    // and ")" at 14 give substr(11, 3) = "jpg". Without a "(", the dot is searched for from the
    // start and the description is kept.
    const size_t open = line.find(L'(');
    if (open != std::wstring_view::npos) description = std::wstring(line.substr(0, open));
    const size_t dot = line.find(L'.', open == std::wstring_view::npos ? 0 : open);
    const size_t close = dot == std::wstring_view::npos ? dot : line.find(L')', dot);
    if (close != std::wstring_view::npos) extension = std::wstring(line.substr(dot + 1, close - dot - 1));
}

std::wstring FilterFilePath() {
    return platform::JoinPath(config::Config().userDataFolder, kFilterFileName);
}

bool LoadFilterLists(FilterLists& lists, const std::wstring& path) {
    lists = FilterLists{};
    const xml::Document doc = xml::ParseFile(path);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return false;
    ReadIncludeMode(root, lists.includeMode);
    // Lines are rebuilt through FilterLine, so an entry with an empty extension becomes
    // "desc(*.)".
    for (const FilterEntry& entry : ReadFilterEntries(xml::FirstChildElement(root, "INCLUDE")))
        lists.includeLines.push_back(FilterLine(entry.description, entry.extension));
    for (const FilterEntry& entry : ReadFilterEntries(xml::FirstChildElement(root, "EXCLUDE")))
        lists.excludeLines.push_back(FilterLine(entry.description, entry.extension));
    return true;
}

bool SaveFilterLists(const FilterLists& lists, const std::wstring& path) {
    xml::Writer writer;
    // Any non-zero mode is written as "1". A failing step short-circuits the rest, and Save is
    // never called.
    const bool ok = writer.StartElement("FILTERS") &&
                    writer.WriteElement("SELECTINCLUDE", lists.includeMode ? L"1" : L"0") &&
                    WriteList(writer, "INCLUDE", lists.includeLines) &&
                    WriteList(writer, "EXCLUDE", lists.excludeLines) && writer.EndElement();
    return ok && writer.Save(path);
}

bool LoadFilterSet(FilterSet& set, const std::wstring& path) {
    const xml::Document doc = xml::ParseFile(path);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return false;
    // Nothing is assigned before the parse succeeds. After that, both lists are replaced, but the
    // mode changes only when the file gives one.
    ReadIncludeMode(root, set.includeMode);
    set.includeList = ReadExtensions(xml::FirstChildElement(root, "INCLUDE"));
    set.excludeList = ReadExtensions(xml::FirstChildElement(root, "EXCLUDE"));
    set.filtersEmpty = set.ActiveList().empty() ? 1 : 0;
    return true;
}

std::wstring DottedExtensionString(const std::vector<std::wstring>& extensions) {
    if (extensions.empty()) return {};
    // {"JPG", "DOC"} gives ".JPG.DOC.": each extension is followed by a dot, and the first is also
    // preceded by one.
    std::wstring text = L".";
    for (const std::wstring& extension : extensions) text += extension + L".";
    return platform::ToUpper(text);
}

FilterStrings BuildFilterStrings(const FilterSet& set) {
    FilterStrings strings;
    (set.includeMode ? strings.include : strings.exclude) = DottedExtensionString(set.ActiveList());
    // An empty list in force leaves both strings empty. The filter is then inactive and every name
    // passes, even in include mode.
    strings.active = !strings.include.empty() || !strings.exclude.empty();
    return strings;
}

bool AcceptByFilter(const FilterStrings& filter, std::wstring_view fileName) {
    if (!filter.active) return true;
    const std::wstring extension = platform::ToUpper(platform::ExtensionOf(fileName));
    // A name without an extension passes only in exclude mode, where `include` is empty.
    if (extension.empty()) return filter.include.empty();
    // With include ".JPG.DOC.", "a.jpg" gives the key "JPG.", which is found, so it passes.
    // "a.txt" gives "TXT." and is rejected.
    const std::wstring key = extension + L".";
    if (!filter.include.empty() && filter.include.find(key) == std::wstring::npos) return false;
    if (!filter.exclude.empty() && filter.exclude.find(key) != std::wstring::npos) return false;
    return true;
}

static bool WriteDottedFile(const std::wstring& path, const std::vector<std::wstring>& extensions) {
    const std::wstring text = DottedExtensionString(extensions);
    // The characters are written as raw wchar_t bytes with no terminator. An empty list writes
    // zero bytes.
    return platform::WriteFileAtomically(path, text.data(), text.size() * sizeof(wchar_t));
}

bool WriteExtensionListFiles(const FilterSet& set, const std::wstring& folder) {
    const std::wstring target = folder.empty() ? config::Config().userDataFolder : folder;
    const bool include = WriteDottedFile(platform::JoinPath(target, kIncludeListFileName), set.includeList);
    const bool exclude = WriteDottedFile(platform::JoinPath(target, kExcludeListFileName), set.excludeList);
    // Both files are attempted even when the first write fails. The result is true only when both
    // succeed.
    return include && exclude;
}

}  // namespace selection
