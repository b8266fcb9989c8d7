/*
 * Fetches a small document over HTTP or HTTPS with WinHTTP. FetchAddress splits the address with
 * SplitAddress, opens a session, a connection and a request in that order, sends a GET, accepts
 * only status 200, then lets ReadBody collect the body up to a byte limit. Every handle sits in a
 * UniqueInternet, and locals are destroyed in reverse order, so on every return the request closes
 * before the connection and the connection before the session.
 */
#include "platform/web_request.h"

#include <winhttp.h>

#include <memory>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

struct InternetCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

struct AddressParts {
    std::wstring host;
    std::wstring pathAndQuery;
    INTERNET_PORT port = 0;
    bool secure = false;
};

std::optional<AddressParts> SplitAddress(const std::wstring& address) {
    if (!StartsWithNoCase(address, L"http://") && !StartsWithNoCase(address, L"https://")) return std::nullopt;
    URL_COMPONENTS parts{sizeof(parts)};
    // Lengths of -1 ask WinHttpCrackUrl to point into address rather than copy, so each piece is
    // copied into split below.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) return std::nullopt;
    if (parts.dwHostNameLength == 0) return std::nullopt;
    AddressParts split;
    split.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    split.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) split.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (split.pathAndQuery.empty()) split.pathAndQuery = L"/";
    split.port = parts.nPort;
    split.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return split;
}

std::optional<std::string> ReadBody(HINTERNET request, size_t maxBytes) {
    std::string body;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) return std::nullopt;
        if (available == 0) return body;
        // The limit is checked before reading, so a body over maxBytes fails without the string
        // growing past it.
        if (body.size() + available > maxBytes) return std::nullopt;
        const size_t at = body.size();
        body.resize(at + available);
        DWORD read = 0;
        if (!WinHttpReadData(request, body.data() + at, available, &read)) return std::nullopt;
        // Trims to what was actually read, which may be less than announced.
        body.resize(at + read);
    }
}

}  // namespace

std::optional<std::string> FetchAddress(const std::wstring& address, size_t maxBytes, DWORD timeoutMs) {
    const std::optional<AddressParts> parts = SplitAddress(address);
    if (!parts) return std::nullopt;
    // The user agent is the running module's file name.
    const std::wstring agent = FileNameOf(ModuleFilePath());
    UniqueInternet session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return std::nullopt;
    const int timeout = static_cast<int>(timeoutMs);
    // One value bounds name resolution, connecting, sending and receiving.
    WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);
    UniqueInternet connection(WinHttpConnect(session.get(), parts->host.c_str(), parts->port, 0));
    if (!connection) return std::nullopt;
    UniqueInternet request(WinHttpOpenRequest(connection.get(), L"GET", parts->pathAndQuery.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              parts->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return std::nullopt;
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        return std::nullopt;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
        status != 200) {
        return std::nullopt;
    }
    return ReadBody(request.get(), maxBytes);
}

}  // namespace platform
