/*
 * Turns layout XML bytes into a tree of LayoutNode values, or into one error message of the form
 * file(line): reason. ParseLayout has libxml2 build a document and hands its root to a Parser,
 * which checks that the root is <layout>, reads its attributes and walks the child elements depth
 * first. Each element is matched against kElements, checked for its place inside or outside a
 * menu, has its attributes converted one by one, and has its name recorded so that a second use
 * fails. The first failure stops the walk, and ParseLayout copies its message out; ReadLayoutFile
 * reads the file first, and FindNode searches a finished tree.
 */
#include "skinengine/layout_format.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <memory>
#include <set>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "platform/xml/xml_file.h"

namespace skinengine {
namespace {

using platform::xml::Document;

// Pairs an element name with the Kind it produces; ReadElement scans kElements for a match.
struct ElementKind {
    const char* element;
    Kind kind;
};
// The full set of element names accepted below the root; any other element is a load error.
// <layout> is not listed, so a nested <layout> fails and only ParseRoot accepts it.
constexpr ElementKind kElements[] = {
    {"panel", Kind::Panel},         {"layer", Kind::Layer},
    {"picture", Kind::Picture},     {"text", Kind::Text},
    {"button", Kind::Button},       {"check", Kind::Check},
    {"radio", Kind::Radio},         {"radiogroup", Kind::RadioGroup},
    {"combo", Kind::Combo},         {"edit", Kind::Edit},
    {"list", Kind::List},           {"listview", Kind::ListView},
    {"tree", Kind::Tree},           {"progress", Kind::Progress},
    {"vscroll", Kind::VScroll},     {"hscroll", Kind::HScroll},
    {"menu", Kind::Menu},           {"item", Kind::MenuItem},
    {"separator", Kind::Separator},
};

// libxml2 hands out UTF-8 strings as xmlChar; this converts them for wide attribute values and
// error messages.
std::wstring Wide(const xmlChar* text) {
    return platform::FromUtf8(reinterpret_cast<const char*>(text));
}

class Parser {
public:
    // `file` is used only as the prefix of error messages.
    explicit Parser(const std::wstring& file) : file_(file) {}

    // The root always becomes a Panel, so its children are read as being outside a menu: an <item>
    // directly under <layout> fails.
    bool ParseRoot(xmlNode* element, LayoutNode& node) {
        if (std::strcmp(reinterpret_cast<const char*>(element->name), "layout") != 0) {
            return Fail(element, L"the root must be <layout>");
        }
        node.kind = Kind::Panel;
        return ReadAttributes(element, node) && ReadChildren(element, node);
    }

    const std::wstring& error() const { return error_; }

private:
    // Builds file(line): message from the element's source line and returns false, so callers can
    // write `return Fail(...)`. Only the latest message is kept, but the walk stops at the first
    // failure, so that message is also the first one.
    bool Fail(xmlNode* element, const std::wstring& what) {
        error_ = file_ + L"(" + std::to_wstring(xmlGetLineNo(element)) + L"): " + what;
        return false;
    }

    // Walks the direct children in document order and appends each parsed element, so
    // node.children keeps the file's order. Comments, CDATA and other node types are skipped, and
    // a non-blank text node is an error. node.kind must already be set, because it decides where
    // menu parts may appear.
    bool ReadChildren(xmlNode* element, LayoutNode& node) {
        for (xmlNode* child = element->children; child; child = child->next) {
            if (child->type == XML_TEXT_NODE) {
                if (!IsBlank(child)) return Fail(child, L"text outside an attribute");
                continue;
            }
            if (child->type != XML_ELEMENT_NODE) continue;
            LayoutNode item;
            if (!ReadElement(child, node.kind, item)) return false;
            node.children.push_back(std::move(item));
        }
        return true;
    }

    // Only space, tab, CR and LF count as blank; null content counts as blank.
    static bool IsBlank(xmlNode* text) {
        for (const xmlChar* c = text->content; c && *c; ++c) {
            if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
        }
        return true;
    }

    // The scan has no early exit, but the names in kElements are distinct, so at most one entry
    // matches.
    bool ReadElement(xmlNode* element, Kind parentKind, LayoutNode& node) {
        const char* name = reinterpret_cast<const char*>(element->name);
        const ElementKind* found = nullptr;
        for (const ElementKind& candidate : kElements) {
            if (std::strcmp(candidate.element, name) == 0) found = &candidate;
        }
        if (!found) return Fail(element, L"unknown element <" + Wide(element->name) + L">");
        node.kind = found->kind;
        // A menu may hold only items and separators, and those may appear only directly inside a
        // menu: <item> under <panel> fails, and so does <button> under <menu>.
        const bool inMenu = parentKind == Kind::Menu;
        const bool menuPart = node.kind == Kind::MenuItem || node.kind == Kind::Separator;
        if (inMenu != menuPart) return Fail(element, L"<" + Wide(element->name) + L"> is misplaced");
        if (!ReadAttributes(element, node)) return false;
        // Names are checked after the attributes are read and across the whole file; an unnamed
        // node never collides with another.
        if (!node.name.empty() && !names_.insert(node.name).second) {
            return Fail(element, L"the name \"" + node.name + L"\" is used twice");
        }
        return ReadChildren(element, node);
    }

    bool ReadAttributes(xmlNode* element, LayoutNode& node) {
        // The line is stored before any attribute is read, so every node carries its source line
        // for later messages.
        node.line = static_cast<int>(xmlGetLineNo(element));
        for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
            // The value is built from the attribute's child nodes with entity references replaced.
            // The buffer belongs to libxml2 and is released with xmlFree straight after
            // conversion; a null result becomes an empty value.
            xmlChar* raw = xmlNodeListGetString(element->doc, attribute->children, 1);
            const std::wstring value = raw ? Wide(raw) : std::wstring();
            xmlFree(raw);
            const std::string key = reinterpret_cast<const char*>(attribute->name);
            if (!ReadAttribute(key, value, node)) {
                return Fail(element, L"bad or unknown attribute " + Wide(attribute->name) + L"=\"" + value + L"\"");
            }
        }
        return true;
    }

    static bool Number(const std::wstring& text, int& out) {
        // At most nine characters, so the largest value, 999999999, fits in an int without
        // overflow. One leading minus is allowed; a plus sign, spaces or a lone "-" are rejected.
        // Example: "-48" gives start 1, value 48 and out -48. out is written only on success.
        if (text.empty() || text.size() > 9) return false;
        size_t start = text[0] == L'-' ? 1 : 0;
        if (start == text.size()) return false;
        int value = 0;
        for (size_t i = start; i < text.size(); ++i) {
            if (text[i] < L'0' || text[i] > L'9') return false;
            value = value * 10 + (text[i] - L'0');
        }
        out = start ? -value : value;
        return true;
    }

    // Only "0" and "1" are accepted; "true" or "yes" fail.
    static bool Flag(const std::wstring& text, bool& out) {
        if (text != L"0" && text != L"1") return false;
        out = text == L"1";
        return true;
    }

    static bool ReadAnchors(const std::wstring& text, Anchors& anchors) {
        // The anchors are rebuilt from nothing, so the struct's left/top defaults do not carry
        // over: "right" alone leaves left false.
        anchors = {false, false, false, false};
        bool center = false;
        size_t start = 0;
        // The text is split on single spaces, and repeated spaces give empty words, which are
        // skipped. The loop ends one step after the last word, because end becomes the length and
        // start moves one past it.
        while (start <= text.size()) {
            size_t end = text.find(L' ', start);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring word = text.substr(start, end - start);
            if (word == L"left")
                anchors.left = true;
            else if (word == L"top")
                anchors.top = true;
            else if (word == L"right")
                anchors.right = true;
            else if (word == L"bottom")
                anchors.bottom = true;
            else if (word == L"center")
                center = true;
            else if (!word.empty())
                return false;
            start = end + 1;
        }
        // An axis without an edge is centred, or keeps its distance to the near edge.
        if (!anchors.left && !anchors.right) (center ? anchors.centerX : anchors.left) = true;
        if (!anchors.top && !anchors.bottom) (center ? anchors.centerY : anchors.top) = true;
        return true;
    }

    static bool OneOf(const std::wstring& value, std::initializer_list<const wchar_t*> allowed) {
        for (const wchar_t* candidate : allowed) {
            if (value == candidate) return true;
        }
        return false;
    }

    // Each key fills one field, and an unknown key returns false. text, tooltip and detail accept
    // any value, including an empty one. name, picture and look must not be empty, and string
    // numbers must be positive. font and align store the value before checking it, but a rejected
    // value still fails the parse.
    static bool ReadAttribute(const std::string& key, const std::wstring& value, LayoutNode& node) {
        if (key == "name") return !(node.name = value).empty();
        if (key == "x") return Number(value, node.x);
        if (key == "y") return Number(value, node.y);
        if (key == "width") return Number(value, node.width) && node.width >= 0;
        if (key == "height") return Number(value, node.height) && node.height >= 0;
        if (key == "anchor") return ReadAnchors(value, node.anchors);
        if (key == "text") return node.text = value, true;
        if (key == "string") return Number(value, node.stringId) && node.stringId > 0;
        if (key == "tooltip") return node.tooltip = value, true;
        if (key == "tooltipstring") return Number(value, node.tooltipStringId) && node.tooltipStringId > 0;
        if (key == "detail") return node.detail = value, true;
        if (key == "detailstring") return Number(value, node.detailStringId) && node.detailStringId > 0;
        if (key == "picture") return !(node.picture = value).empty();
        if (key == "look") return !(node.look = value).empty();
        if (key == "font") {
            node.font = value;
            return OneOf(value, {L"title", L"heading", L"strong", L"body", L"small"});
        }
        if (key == "align") {
            node.align = value;
            return OneOf(value, {L"left", L"center", L"right"});
        }
        if (key == "visible") return Flag(value, node.visible);
        if (key == "enabled") return Flag(value, node.enabled);
        if (key == "checked") return Flag(value, node.checked);
        if (key == "multiline") return Flag(value, node.multiline);
        if (key == "readonly") return Flag(value, node.readOnly);
        return false;
    }

    std::wstring file_;
    std::wstring error_;
    // Every name seen so far in this parse; one Parser serves one file.
    std::set<std::wstring> names_;
};

}  // namespace

// XML_PARSE_NONET stops libxml2 from fetching anything over the network, and the NOERROR/NOWARNING
// flags stop it from printing diagnostics, so failures reach the caller only through `error`.
std::optional<Layout> ParseLayout(const std::string& bytes, const std::wstring& file, std::wstring* error) {
    Document document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // xmlReadMemory returns null on malformed input. The line then comes from libxml2's last
    // recorded error, or is 0 when none exists.
    if (!document) {
        const xmlError* last = xmlGetLastError();
        if (error) *error = file + L"(" + std::to_wstring(last ? last->line : 0) + L"): not well-formed XML";
        return std::nullopt;
    }
    Layout layout;
    layout.file = file;
    Parser parser(file);
    // The root fields are filled in place inside layout; on failure the partly filled layout is
    // dropped.
    if (!parser.ParseRoot(xmlDocGetRootElement(document.get()), layout.root)) {
        if (error) *error = parser.error();
        return std::nullopt;
    }
    return layout;
}

std::optional<Layout> ReadLayoutFile(const std::wstring& path, std::wstring* error) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        if (error) *error = path + L"(0): cannot be read";
        return std::nullopt;
    }
    return ParseLayout(bytes, path, error);
}

// Pre-order search: a node is tested before its children, and children are visited in file order,
// so the first match in document order wins.
const LayoutNode* FindNode(const LayoutNode& root, const std::wstring& name) {
    if (root.name == name) return &root;
    for (const LayoutNode& child : root.children) {
        if (const LayoutNode* found = FindNode(child, name)) return found;
    }
    return nullptr;
}

}  // namespace skinengine
