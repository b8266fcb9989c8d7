#pragma once
// One INI file read and written through the Windows profile functions: a
// missing file, section or key yields the default and never an error.
#include <cstddef>
#include <string>

namespace platform {

class ProfileFile {
public:
    ProfileFile() = default;
    explicit ProfileFile(std::wstring path) : path_(std::move(path)) {}

    [[nodiscard]] const std::wstring& path() const { return path_; }

    [[nodiscard]] int GetInt(const wchar_t* section, const wchar_t* key, int fallback) const;
    // Integer read normalised to 0 or 1.
    [[nodiscard]] bool GetSwitch(const wchar_t* section, const wchar_t* key, bool fallback) const;
    // Reads at most `capacity` - 1 characters, as a fixed buffer of that size would.
    [[nodiscard]] std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                                         size_t capacity = 260) const;
    [[nodiscard]] bool SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value) const;
    [[nodiscard]] bool SetInt(const wchar_t* section, const wchar_t* key, int value) const;

    // Binary record with the profile functions' checksum; false when the key
    // is missing, the size differs or the checksum does not match.
    [[nodiscard]] bool GetStruct(const wchar_t* section, const wchar_t* key, void* data, size_t size) const;
    [[nodiscard]] bool SetStruct(const wchar_t* section, const wchar_t* key, const void* data, size_t size) const;

    // Creates the file, if missing, holding only a UTF-16 byte-order mark so
    // that the profile functions store Unicode text in it.
    [[nodiscard]] bool EnsureUnicodeFile() const;

private:
    std::wstring path_;
};

}  // namespace platform
