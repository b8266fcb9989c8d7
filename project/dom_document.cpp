/*
 * Wraps a COM XML document component for building, loading and reading XML. Create makes the
 * document object, turns off asynchronous loading and keeps the document's node interface as
 * root_; the build methods create nodes through document_ and attach them under a given parent,
 * while the read functions turn node lists, names, texts and attributes into standard strings and
 * vectors. Bstr and StringVariant free their strings when they leave scope, and a failed COM call
 * becomes nullopt, null or false.
 */
#include "project/dom_document.h"

#include <oleauto.h>

namespace project {
namespace {

using Microsoft::WRL::ComPtr;

// The class and interfaces of the component, by their fixed identities.
constexpr CLSID kDomDocumentClass = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kDomDocumentInterface = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kDomNodeInterface = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Owns a BSTR.
class Bstr {
public:
    Bstr() = default;
    // SysAllocStringLen copies by length, so embedded null characters survive.
    explicit Bstr(const std::wstring& text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }
    [[nodiscard]] BSTR get() const { return text_; }
    // Hands the callee the slot to fill; every caller here passes a fresh Bstr that still holds
    // null.
    BSTR* out() { return &text_; }
    // SysStringLen gives the stored length, so the copy keeps embedded nulls; a null BSTR reads as
    // empty.
    [[nodiscard]] std::wstring str() const { return text_ ? std::wstring(text_, SysStringLen(text_)) : std::wstring(); }

private:
    BSTR text_ = nullptr;
};

// A VARIANT holding a string, cleared with the object.
class StringVariant {
public:
    explicit StringVariant(const std::wstring& text) {
        VariantInit(&value_);
        V_VT(&value_) = VT_BSTR;
        V_BSTR(&value_) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    StringVariant(const StringVariant&) = delete;
    StringVariant& operator=(const StringVariant&) = delete;
    // VariantClear frees the BSTR the constructor allocated.
    ~StringVariant() { VariantClear(&value_); }
    [[nodiscard]] const VARIANT& get() const { return value_; }

private:
    VARIANT value_;
};

// Every node of a node list.
std::optional<std::vector<DomNode>> ListNodes(IXMLDOMNodeList* list) {
    long length = 0;
    if (!list || FAILED(list->get_length(&length))) return std::nullopt;
    std::vector<DomNode> nodes;
    // One failed or empty item fails the whole list, so callers never get a partial list.
    for (long i = 0; i < length; ++i) {
        DomNode item;
        if (FAILED(list->get_item(i, &item)) || !item) return std::nullopt;
        nodes.push_back(std::move(item));
    }
    return nodes;
}

}  // namespace

std::optional<DomDocument> DomDocument::Create() {
    DomDocument document;
    if (FAILED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, kDomDocumentInterface,
                                reinterpret_cast<void**>(document.document_.GetAddressOf()))))
        return std::nullopt;
    // With async off, load returns only after the file is parsed, so the result Load reports is
    // final.
    if (FAILED(document.document_->put_async(VARIANT_FALSE))) return std::nullopt;
    // root_ is the document seen as a node; InsertDeclaration and XmlText work through it.
    if (FAILED(document.document_->QueryInterface(kDomNodeInterface,
                                                  reinterpret_cast<void**>(document.root_.GetAddressOf()))))
        return std::nullopt;
    return document;
}

DomNode DomDocument::AppendElement(const DomNode& parent, const wchar_t* name) {
    VARIANT type;
    VariantInit(&type);
    V_VT(&type) = VT_I4;
    // createNode takes the node type in a VARIANT; the empty namespace string gives an element
    // without a namespace.
    V_I4(&type) = NODE_ELEMENT;
    const Bstr elementName{std::wstring(name)};
    const Bstr noNamespace{std::wstring()};
    DomNode element;
    DomNode appended;
    if (FAILED(document_->createNode(type, elementName.get(), noNamespace.get(), &element)) ||
        FAILED(parent->appendChild(element.Get(), &appended)))
        return nullptr;
    // Returns the node appendChild reports, or null when either step failed.
    return appended;
}

DomNode DomDocument::AppendTextElement(const DomNode& parent, const wchar_t* name, const std::wstring& text) {
    DomNode element = AppendElement(parent, name);
    const Bstr value(text);
    if (!element || FAILED(element->put_text(value.get()))) return nullptr;
    return element;
}

bool DomDocument::SetAttribute(const DomNode& element, const wchar_t* name, const std::wstring& value) {
    const Bstr attributeName{std::wstring(name)};
    ComPtr<IXMLDOMAttribute> attribute;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    DomNode replaced;
    const StringVariant text(value);
    // The steps run in order and stop at the first failure; setNamedItem replaces any attribute of
    // the same name already on the element.
    return SUCCEEDED(document_->createAttribute(attributeName.get(), &attribute)) &&
           SUCCEEDED(attribute->put_nodeValue(text.get())) && SUCCEEDED(element->get_attributes(&attributes)) &&
           attributes && SUCCEEDED(attributes->setNamedItem(attribute.Get(), &replaced));
}

bool DomDocument::InsertDeclaration(const std::wstring& data) {
    // The target "xml" makes this processing instruction the document's declaration, with data as
    // its text.
    const Bstr target{std::wstring(L"xml")};
    const Bstr text(data);
    ComPtr<IXMLDOMProcessingInstruction> declaration;
    DomNode first;
    DomNode inserted;
    if (FAILED(document_->createProcessingInstruction(target.get(), text.get(), &declaration)) ||
        FAILED(root_->get_firstChild(&first)))
        return false;
    VARIANT before;
    VariantInit(&before);
    V_VT(&before) = VT_UNKNOWN;
    // The first child goes in by pointer without an added reference while first keeps it alive;
    // insertBefore puts the declaration ahead of it, and with no first child the pointer is null
    // and the declaration is appended.
    V_UNKNOWN(&before) = first.Get();
    return SUCCEEDED(root_->insertBefore(declaration.Get(), before, &inserted));
}

std::optional<std::wstring> DomDocument::XmlText() const {
    Bstr text;
    // get_xml serialises the whole document, declaration included.
    if (FAILED(root_->get_xml(text.out()))) return std::nullopt;
    return text.str();
}

bool DomDocument::Load(const std::wstring& path) {
    const StringVariant source(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Element texts keep their leading and trailing blanks and line breaks.
    return SUCCEEDED(document_->put_preserveWhiteSpace(VARIANT_TRUE)) &&
           SUCCEEDED(document_->load(source.get(), &loaded)) && loaded == VARIANT_TRUE;
}

std::optional<std::vector<DomNode>> DomDocument::ElementsByTagName(const wchar_t* name) const {
    const Bstr tag{std::wstring(name)};
    ComPtr<IXMLDOMNodeList> list;
    if (FAILED(document_->getElementsByTagName(tag.get(), &list))) return std::nullopt;
    return ListNodes(list.Get());
}

std::optional<std::vector<DomNode>> ChildNodes(const DomNode& node) {
    ComPtr<IXMLDOMNodeList> list;
    if (FAILED(node->get_childNodes(&list))) return std::nullopt;
    return ListNodes(list.Get());
}

std::optional<std::wstring> NodeName(const DomNode& node) {
    Bstr name;
    if (FAILED(node->get_nodeName(name.out()))) return std::nullopt;
    return name.str();
}

std::optional<std::wstring> NodeText(const DomNode& node) {
    Bstr text;
    if (FAILED(node->get_text(text.out()))) return std::nullopt;
    return text.str();
}

std::optional<std::vector<std::pair<std::wstring, std::wstring>>> Attributes(const DomNode& node) {
    ComPtr<IXMLDOMNamedNodeMap> map;
    long length = 0;
    if (FAILED(node->get_attributes(&map)) || !map || FAILED(map->get_length(&length))) return std::nullopt;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    for (long i = 0; i < length; ++i) {
        DomNode attribute;
        VARIANT value;
        VariantInit(&value);
        if (FAILED(map->get_item(i, &attribute)) || !attribute) return std::nullopt;
        const std::optional<std::wstring> name = NodeName(attribute);
        // The value is read only when the name was; otherwise E_FAIL leads to the failure return
        // below.
        const HRESULT read = name ? attribute->get_nodeValue(&value) : E_FAIL;
        // A value that is not a non-null BSTR becomes an empty string.
        std::wstring text = SUCCEEDED(read) && V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"";
        // Cleared before the failure check, so the VARIANT is freed on every path.
        VariantClear(&value);
        if (FAILED(read)) return std::nullopt;
        attributes.emplace_back(*name, std::move(text));
    }
    return attributes;
}

}  // namespace project
