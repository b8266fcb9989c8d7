#pragma once
// The program's own XML data files through libxml2: parsing a file into a
// document, reading elements and attributes as UTF-16, and a text writer whose
// output is saved as UTF-16 (little-endian, byte-order mark) in one atomic step.
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xml {

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Parses a file of any encoding libxml2 detects; null when it cannot be read or
// parsed. No network access, no entity expansion.
[[nodiscard]] Document ParseFile(const std::wstring& path);
// As ParseFile, but keeps what can be read of a damaged file (a cut-off end, a
// broken element): for reading what is left, never for writing it back.
[[nodiscard]] Document ParseFileLeniently(const std::wstring& path);

[[nodiscard]] bool IsElement(const xmlNode* node, const char* name);
// The first element child of `parent` called `name`.
[[nodiscard]] xmlNode* FirstChildElement(const xmlNode* parent, const char* name);
// The attribute as UTF-16; nullopt when absent.
[[nodiscard]] std::optional<std::wstring> Attribute(const xmlNode* node, const char* name);
// The element's text content as UTF-16.
[[nodiscard]] std::wstring Text(const xmlNode* node);
// Leading decimal digits (after an optional sign) as a number; 0 when none.
[[nodiscard]] long long LeadingNumber(std::wstring_view text);

// Writes one document; every call returns false once any step failed, and
// Save writes the file only when every step succeeded.
class Writer {
public:
    Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    bool StartElement(const char* name);
    bool EndElement();
    bool WriteAttribute(const char* name, std::wstring_view value);
    bool WriteText(std::wstring_view value);
    bool WriteElement(const char* name, std::wstring_view text);
    // Ends the document and puts the file in place atomically.
    [[nodiscard]] bool Save(const std::wstring& path);

private:
    bool Check(int result);

    xmlBuffer* buffer_ = nullptr;
    xmlTextWriter* writer_ = nullptr;
    bool ok_ = true;
};

}  // namespace platform::xml
