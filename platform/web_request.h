#pragma once
// Reading a small document from an http or https address with WinHTTP.
#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// GET of `address` (http:// or https://) through the system's proxy
// settings, redirects followed, each step bounded by `timeoutMs`. The body
// when the server answers 200 and sends at most `maxBytes`; nullopt for any
// other address, answer or failure.
[[nodiscard]] std::optional<std::string> FetchAddress(const std::wstring& address, size_t maxBytes,
                                                      DWORD timeoutMs = 15000);

}  // namespace platform
