/*
 * Reads and writes the program's XML files with libxml2. Parse loads the whole file into memory
 * and parses it with network access and error output off; the reading helpers turn libxml2's UTF-8
 * strings into UTF-16 and free them. Writer builds a document in a memory buffer through a text
 * writer, keeps one sticky ok_ flag that Check clears on the first negative result, and Save
 * writes the buffer to disk only when that flag held throughout.
 */
#include "platform/xml/xml_file.h"

#include <libxml/parser.h>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace platform::xml {

namespace {

const xmlChar* Name(const char* name) {
    return reinterpret_cast<const xmlChar*>(name);
}

}  // namespace

namespace {

Document Parse(const std::wstring& path, int options) {
    std::string bytes;
    // xmlReadMemory takes an int length, so larger files, like empty ones, give a null document.
    if (!platform::ReadWholeFile(path, bytes) || bytes.empty() || bytes.size() > INT32_MAX) return nullptr;
    return Document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  options | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

}  // namespace

Document ParseFile(const std::wstring& path) {
    return Parse(path, 0);
}

Document ParseFileLeniently(const std::wstring& path) {
    return Parse(path, XML_PARSE_RECOVER);
}

bool IsElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, Name(name)) == 0;
}

xmlNode* FirstChildElement(const xmlNode* parent, const char* name) {
    if (!parent) return nullptr;
    for (xmlNode* child = parent->children; child; child = child->next)
        if (IsElement(child, name)) return child;
    return nullptr;
}

std::optional<std::wstring> Attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that must be freed with xmlFree once converted.
    xmlChar* value = xmlGetProp(node, Name(name));
    if (!value) return std::nullopt;
    std::wstring text = platform::FromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::wstring Text(const xmlNode* node) {
    // The content joins the text of every descendant.
    xmlChar* value = xmlNodeGetContent(node);
    if (!value) return {};
    std::wstring text = platform::FromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

long long LeadingNumber(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Keeps value * 10 + 9 within INT64_MAX; further digits are dropped. For "  -42abc" the
        // blanks are skipped, the sign noted, and -42 returned.
        if (value > (INT64_MAX - 9) / 10) break;  // stop before overflowing
        value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}

Writer::Writer() {
    buffer_ = xmlBufferCreate();
    writer_ = buffer_ ? xmlNewTextWriterMemory(buffer_, 0) : nullptr;
    // A failure to create the buffer or writer, or to start the document, leaves ok_ false, and
    // every later call then returns false at once.
    ok_ = writer_ != nullptr && Check(xmlTextWriterStartDocument(writer_, nullptr, "UTF-16", nullptr));
}

Writer::~Writer() {
    if (writer_) xmlFreeTextWriter(writer_);
    if (buffer_) xmlBufferFree(buffer_);
}

bool Writer::Check(int result) {
    if (result < 0) ok_ = false;
    return ok_;
}

bool Writer::StartElement(const char* name) {
    return ok_ && Check(xmlTextWriterStartElement(writer_, Name(name)));
}

bool Writer::EndElement() {
    return ok_ && Check(xmlTextWriterEndElement(writer_));
}

bool Writer::WriteAttribute(const char* name, std::wstring_view value) {
    const std::string utf8 = platform::ToUtf8(value);
    return ok_ && Check(xmlTextWriterWriteAttribute(writer_, Name(name), Name(utf8.c_str())));
}

bool Writer::WriteText(std::wstring_view value) {
    const std::string utf8 = platform::ToUtf8(value);
    return ok_ && Check(xmlTextWriterWriteString(writer_, Name(utf8.c_str())));
}

bool Writer::WriteElement(const char* name, std::wstring_view text) {
    return StartElement(name) && WriteText(text) && EndElement();
}

bool Writer::Save(const std::wstring& path) {
    if (!ok_ || !Check(xmlTextWriterEndDocument(writer_))) return false;
    xmlFreeTextWriter(writer_);  // flushes the encoded output into the buffer
    // Nulled so the destructor does not free the writer again; the buffer stays alive for the
    // write below.
    writer_ = nullptr;
    return platform::WriteFileAtomically(path, xmlBufferContent(buffer_),
                                         static_cast<size_t>(xmlBufferLength(buffer_)));
}

}  // namespace platform::xml
