/*
 * Loads the numbered user-interface strings of the package from XML into a map and serves them,
 * optionally with "%s" filled in. ReadStringPackage parses the file with libxml2 and passes each
 * element under the root to ReadStringElement, which checks it and adds it to the table. The first
 * fault stops the read and is reported with the file path and the element's line.
 * LoadPackageString keeps one table per package path under a mutex and reads again whenever the
 * configuration yields a different path; both FormatPackageString overloads build on it.
 */
#include "config/package_strings.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "config/configuration.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml/xml_file.h"

namespace config {
namespace {

using platform::xml::Document;

bool NameIs(const xmlChar* name, const char* expected) {
    return std::strcmp(reinterpret_cast<const char*>(name), expected) == 0;
}

std::wstring Fault(const std::wstring& path, long line, const std::wstring& what) {
    return path + L"(" + std::to_wstring(line) + L"): " + what;
}

// Element text with bare line feeds turned into CR LF.
std::wstring ElementText(xmlNode* element) {
    // The text of the element and its descendants joined together; a null result counts as empty
    // text.
    xmlChar* content = xmlNodeGetContent(element);
    std::wstring text = content ? platform::FromUtf8(reinterpret_cast<const char*>(content)) : std::wstring();
    xmlFree(content);
    std::wstring result;
    result.reserve(text.size());
    // Every line feed gets a carriage return in front, so "a\nb" becomes "a\r\nb".
    for (wchar_t c : text) {
        if (c == L'\n') result += L'\r';
        result += c;
    }
    return result;
}

std::optional<int> ParseNumber(const std::wstring& text) {
    // At most nine digits, so the value stays below 10^9 and fits an int. Empty text, a sign or
    // any other non-digit gives nothing, while leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Reads one <string id="N">; returns the fault text or "" when it is sound.
std::wstring ReadStringElement(xmlNode* element, StringTable& table) {
    // Only <string> elements may sit under the root, and the fault names the element that was
    // found.
    if (!NameIs(element->name, "string"))
        return L"unknown element <" + platform::FromUtf8(reinterpret_cast<const char*>(element->name)) + L">";
    std::optional<int> id;
    // Every attribute is checked, so each one must be id; a bad id value ends the read at once.
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (!NameIs(attribute->name, "id")) {
            return L"unknown attribute \"" + platform::FromUtf8(reinterpret_cast<const char*>(attribute->name)) + L"\"";
        }
        // Builds the attribute's value from its child nodes, with entity references replaced.
        xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
        id = ParseNumber(value ? platform::FromUtf8(reinterpret_cast<const char*>(value)) : std::wstring());
        xmlFree(value);
        if (!id) return L"the id is not a number";
    }
    if (!id) return L"a string without an id";
    // Any child element is a fault, whatever other kinds of node are present.
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) return L"a string holds an element";
    }
    // emplace leaves the map unchanged and returns false when the id is already present, which
    // turns the second use of an id into a fault.
    if (!table.emplace(*id, ElementText(element)).second) return L"duplicate string id " + std::to_wstring(*id);
    return {};
}

}  // namespace

std::optional<StringTable> ReadStringPackage(const std::wstring& path, std::wstring* error) {
    auto fail = [&](long line, const std::wstring& what) -> std::optional<StringTable> {
        if (error) *error = Fault(path, line, what);
        return std::nullopt;
    };
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) return fail(0, L"cannot be read");
    // Parses from memory with network access disabled and libxml2's own error and warning output
    // switched off; the failing line is then taken from xmlGetLastError.
    Document document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) {
        const xmlError* last = xmlGetLastError();
        return fail(last ? last->line : 0, L"not well-formed XML");
    }
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root || !NameIs(root->name, "strings") || root->properties) {
        return fail(root ? xmlGetLineNo(root) : 0, L"the root must be a plain <strings> element");
    }
    StringTable table;
    for (xmlNode* node = root->children; node; node = node->next) {
        // Text, comments and other non-element nodes between the strings are skipped.
        if (node->type != XML_ELEMENT_NODE) continue;
        const std::wstring fault = ReadStringElement(node, table);
        // The first bad element ends the read, and the partly filled table is dropped.
        if (!fault.empty()) return fail(xmlGetLineNo(node), fault);
    }
    return table;
}

std::wstring StringPackagePath() {
    return platform::JoinPath(platform::JoinPath(Config().programFolder, kUiFolderName), kStringPackageFileName);
}

// loadedPath starts empty, so the first call reads the file. A failed read caches an empty table
// under that path, so lookups return "" without reading again until the path changes.
std::wstring LoadPackageString(int number) {
    static std::mutex guard;
    static std::wstring loadedPath;
    static StringTable strings;
    const std::wstring path = StringPackagePath();
    // The lock covers both the reload and the lookup, so no thread reads the table while another
    // thread replaces it.
    std::lock_guard lock(guard);
    if (path != loadedPath) {
        strings = ReadStringPackage(path).value_or(StringTable{});
        loadedPath = path;
    }
    auto found = strings.find(number);
    return found == strings.end() ? std::wstring() : found->second;
}

std::wstring FormatPackageString(int number, const std::wstring& value) {
    std::wstring format = LoadPackageString(number);
    const size_t at = format.find(L"%s");
    // For example, format "Saved %s files" with value "3" gives "Saved 3 files"; a missing string
    // or one without "%s" gives just "3".
    return at == std::wstring::npos ? value : format.replace(at, 2, value);
}

std::wstring FormatPackageString(int number, std::initializer_list<std::wstring> values) {
    std::wstring text = LoadPackageString(number);
    size_t from = 0;
    for (const std::wstring& value : values) {
        // Searching resumes after the inserted value, so a "%s" inside a value is not replaced
        // again: "%s of %s" with {"%s", "5"} gives "%s of 5". Surplus values are ignored, and any
        // "%s" left over stays in the text.
        const size_t at = text.find(L"%s", from);
        if (at == std::wstring::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

}  // namespace config
