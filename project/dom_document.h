#pragma once
// The platform's XML DOM component (DOMDocument through COM), reduced to the
// calls the project file needs. Every call reports failure by its result;
// COM must be initialised on the calling thread.
#include <msxml.h>
#include <windows.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace project {

using DomNode = Microsoft::WRL::ComPtr<IXMLDOMNode>;

class DomDocument {
public:
    // A new, empty, synchronous document; nullopt when the component is missing.
    [[nodiscard]] static std::optional<DomDocument> Create();

    // The document as the parent of its top-level nodes.
    [[nodiscard]] const DomNode& Root() const { return root_; }

    // Appends a new element to `parent`; null on failure.
    [[nodiscard]] DomNode AppendElement(const DomNode& parent, const wchar_t* name);
    // Appends a new element holding `text`; null on failure.
    [[nodiscard]] DomNode AppendTextElement(const DomNode& parent, const wchar_t* name, const std::wstring& text);
    [[nodiscard]] bool SetAttribute(const DomNode& element, const wchar_t* name, const std::wstring& value);
    // Puts the processing instruction "xml" with `data` before the first node.
    [[nodiscard]] bool InsertDeclaration(const std::wstring& data);
    // The whole document as XML text.
    [[nodiscard]] std::optional<std::wstring> XmlText() const;

    // Loads a file synchronously, white space kept; true only when the
    // component reports success.
    [[nodiscard]] bool Load(const std::wstring& path);
    [[nodiscard]] std::optional<std::vector<DomNode>> ElementsByTagName(const wchar_t* name) const;

private:
    Microsoft::WRL::ComPtr<IXMLDOMDocument> document_;
    DomNode root_;
};

// Reading single nodes; nullopt when a DOM call fails.
[[nodiscard]] std::optional<std::vector<DomNode>> ChildNodes(const DomNode& node);
[[nodiscard]] std::optional<std::wstring> NodeName(const DomNode& node);
[[nodiscard]] std::optional<std::wstring> NodeText(const DomNode& node);
// Name and value of each attribute, in document order.
[[nodiscard]] std::optional<std::vector<std::pair<std::wstring, std::wstring>>> Attributes(const DomNode& node);

}  // namespace project
