// The update check with description files on disk and from a local web
// server.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "freshen/update_check.h"
#include "platform/text.h"
#include "tests/support/testkit.h"

using freshen::UpdateAnswer;

namespace {

constexpr wchar_t kInstalled[] = L"1.1.0.10";
constexpr char kAddress[] = "https://velmora.example/lumenar/download";

// Builds a well-formed description; the cases vary its version and address to reach each answer.
std::string Description(const std::string& version, const std::string& address = kAddress) {
    return "[Update]\nVersion=" + version + "\nAddress=" + address + "\n";
}

TEST(UpdateCheck, VersionsParseAndCompareFieldByField) {
    const struct {
        const wchar_t* text;
        bool valid;
    } parsed[] = {{L"1", true},       {L"1.1.0.10", true}, {L"65535.0", true},  {L"", false},
                  {L"1.", false},     {L".1", false},      {L"1..2", false},    {L"1.2.3.4.5", false},
                  {L"65536", false},  {L"1.-2", false},    {L" 1.2", false},    {L"1.2a", false},
                  {L"0000001", false}};
    // The rejected texts cover each rule: a leading or trailing dot leaves an empty field,
    // 1.2.3.4.5 has a fifth field, 65536 is above a field's range, and 0000001 has more than five
    // digits although its value is 1.
    for (const auto& c : parsed) {
        EXPECT_EQ(freshen::ParseVersion(c.text).has_value(), c.valid) << platform::ToUtf8(c.text);
    }
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int order;
    } compared[] = {{L"1.1.0.10", L"1.1.0.10", 0}, {L"1.1", L"1.1.0.0", 0},  {L"1.1.0.9", L"1.1.0.10", -1},
                    {L"2", L"1.9.9.9", 1},         {L"1.10", L"1.9", 1}};
    for (const auto& c : compared) {
        EXPECT_EQ(freshen::CompareVersions(*freshen::ParseVersion(c.a), *freshen::ParseVersion(c.b)), c.order)
            << platform::ToUtf8(c.a) << " against " << platform::ToUtf8(c.b);
    }
}

TEST(UpdateCheck, AnswersForDescriptionFilesOnDisk) {
    const struct {
        const char* what;
        std::string content;
        UpdateAnswer answer;
    } cases[] = {
        {"the installed version", Description("1.1.0.10"), UpdateAnswer::UpToDate},
        {"an older version", Description("1.0.5"), UpdateAnswer::UpToDate},
        {"fewer fields, same version", Description("1.1.0"), UpdateAnswer::UpToDate},
        {"a newer build", Description("1.1.0.11"), UpdateAnswer::NewerVersion},
        {"a newer major version", Description("2"), UpdateAnswer::NewerVersion},
        {"mark, CRLF, comments, other sections, any case",
         "\xEF\xBB\xBF; made by the release script\r\n[Other]\r\nVersion=9\r\n\r\n[update]\r\n  version = 1.2 \r\n"
         "ADDRESS=" + std::string(kAddress) + "\r\n",
         UpdateAnswer::NewerVersion},
        {"empty", "", UpdateAnswer::Unparsable},
        {"no section", "Version=2\nAddress=" + std::string(kAddress) + "\n", UpdateAnswer::Unparsable},
        {"no address", "[Update]\nVersion=2\n", UpdateAnswer::Unparsable},
        {"a version that is no version", Description("2.0 beta"), UpdateAnswer::Unparsable},
        {"a file address", Description("2", "file:///C:/Setup.exe"), UpdateAnswer::Unparsable},
        {"a program path", Description("2", "C:\\Setup.exe"), UpdateAnswer::Unparsable},
        {"an address with arguments after a blank", Description("2", "https://velmora.example/ -x"),
         UpdateAnswer::Unparsable},
        {"an address without a host", Description("2", "https:///x"), UpdateAnswer::Unparsable},
        {"binary", std::string("MZ\x90\0\3\0\0\0", 8) + Description("2"), UpdateAnswer::Unparsable},
        {"larger than a description", Description("2") + std::string(freshen::kMaxDescriptionBytes, ';'),
         UpdateAnswer::Unreadable},
    };
    testkit::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder / L"update.txt";
        // Every case overwrites the same file, so each check sees only its own content.
        testkit::WriteFileBytes(path, c.content);
        const freshen::UpdateCheck check = freshen::CheckForUpdate(kInstalled, path);
        // The oversized case is Unreadable rather than Unparsable because the reader refuses it by
        // size before any parsing; the NUL in the binary case makes that one Unparsable.
        EXPECT_EQ(check.answer, c.answer);
        if (c.answer == UpdateAnswer::NewerVersion) {
            EXPECT_EQ(check.address, platform::FromUtf8(kAddress));
            EXPECT_FALSE(check.newVersion.empty());
        } else {
            EXPECT_TRUE(check.address.empty()) << "nothing is offered";
        }
    }
    // A missing file, a folder and an empty location are all expected to be Unreadable.
    EXPECT_EQ(freshen::CheckForUpdate(kInstalled, folder / L"missing.txt").answer, UpdateAnswer::Unreadable);
    EXPECT_EQ(freshen::CheckForUpdate(kInstalled, folder.path()).answer, UpdateAnswer::Unreadable) << "a folder";
    EXPECT_EQ(freshen::CheckForUpdate(kInstalled, L"").answer, UpdateAnswer::Unreadable);
    testkit::WriteFileBytes(folder / L"update.txt", Description("2"));
    // An empty installed version wins over a readable description, since the installed version is
    // parsed first.
    EXPECT_EQ(freshen::CheckForUpdate(L"", folder / L"update.txt").answer, UpdateAnswer::UnknownInstalled);
}

// A web server on the loopback that answers one request with `response`.
class OneAnswerServer {
public:
    // Leaving the port at 0 lets the system pick a free loopback port, which getsockname then
    // reads back for Address.
    explicit OneAnswerServer(std::string response) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int size = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        listen(listener_, 1);
        // The thread holds its own copy of the response, accepts one connection and reads up to
        // the blank line ending the request headers. It then sends the whole answer and shuts down
        // sending so the client sees its end.
        thread_ = std::thread([this, response] {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            // Set before the client is checked, so the destructor never knocks once accept has
            // returned, even from a failed accept.
            served_ = true;
            if (client == INVALID_SOCKET) return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<size_t>(got));
            }
            send(client, response.data(), static_cast<int>(response.size()), 0);
            shutdown(client, SD_SEND);
            closesocket(client);
        });
    }
    // An accept still waiting would keep join blocked; the knock gives it a connection to return
    // with.
    ~OneAnswerServer() {
        if (!served_) Knock();  // ends the accept still waiting
        thread_.join();
        closesocket(listener_);
        WSACleanup();
    }
    [[nodiscard]] std::wstring Address(const wchar_t* path) const {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
    }

private:
    // Connects and closes at once: the server thread's recv then returns nothing, it sends its
    // answer into the closing connection and ends.
    void Knock() const {
        const SOCKET knock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        connect(knock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        shutdown(knock, SD_SEND);
        closesocket(knock);
    }

    SOCKET listener_ = INVALID_SOCKET;
    // Atomic because the server thread writes it while the destructor reads it on the test's
    // thread.
    std::atomic<bool> served_{false};
    unsigned short port_ = 0;
    std::thread thread_;
};

// Content-Length and Connection: close tell the client where the body ends; a 5-byte body gives
// Content-Length: 5.
std::string HttpAnswer(const char* status, const std::string& body) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(UpdateCheck, ReadsTheDescriptionFromAWebAddress) {
    const struct {
        const char* what;
        std::string response;
        UpdateAnswer answer;
    } cases[] = {
        {"a newer version", HttpAnswer("200 OK", Description("1.2")), UpdateAnswer::NewerVersion},
        {"the same version", HttpAnswer("200 OK", Description("1.1.0.10")), UpdateAnswer::UpToDate},
        {"a page that is no description", HttpAnswer("200 OK", "<html>Sorry</html>"), UpdateAnswer::Unparsable},
        {"not found", HttpAnswer("404 Not Found", Description("1.2")), UpdateAnswer::Unreadable},
    };
    // Each case starts its own server, as a server answers only one request; the not-found case
    // carries a valid description, so its failing status alone must make it Unreadable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneAnswerServer server(c.response);
        EXPECT_EQ(freshen::CheckForUpdate(kInstalled, server.Address(L"/update.txt")).answer, c.answer);
    }
    // A port where nothing listens: refused at once.
    std::wstring closed;
    { closed = OneAnswerServer(HttpAnswer("200 OK", "")).Address(L"/update.txt"); }
    // The temporary server was destroyed right after giving its address, closing its listener, so
    // nothing listens on that port any more.
    EXPECT_EQ(freshen::CheckForUpdate(kInstalled, closed).answer, UpdateAnswer::Unreadable);
}

}  // namespace
