/*
 * Computes XXH3-128 checksums of byte streams and whole files, and converts them to and from
 * 32-digit hex text. ChecksumStream keeps the library state in a heap-allocated State, so the
 * header names no library type. ChecksumOfFile feeds each file read into one such stream.
 * ChecksumText and ChecksumFromText use the local hex helpers and put the high half first.
 */
#include "engine/manifest/checksum.h"

#include <windows.h>

#include <vector>

#include "platform/handle.h"
#include "platform/path.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace engine {

struct ChecksumStream::State {
    XXH3_state_t xxh;
};

ChecksumStream::ChecksumStream() : state_(std::make_unique<State>()) {
    // The state must be reset before the first update, so every stream starts from empty input and
    // Finish with nothing added gives the checksum of zero bytes.
    XXH3_128bits_reset(&state_->xxh);
}

ChecksumStream::~ChecksumStream() = default;
// A move hands over the State pointer, and the library state stays where it is.
ChecksumStream::ChecksumStream(ChecksumStream&&) noexcept = default;
ChecksumStream& ChecksumStream::operator=(ChecksumStream&&) noexcept = default;

void ChecksumStream::Add(const void* data, size_t size) {
    XXH3_128bits_update(&state_->xxh, data, size);
}

Checksum128 ChecksumStream::Finish() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(&state_->xxh);
    // The digest's two 64-bit halves go into Checksum128 in its field order, low first.
    return {hash.low64, hash.high64};
}

std::optional<Checksum128> ChecksumOfFile(const std::wstring& path, const std::atomic<bool>* stop,
                                          const ReadCallback& onRead) {
    // Read and write sharing let the file open while another program has it open for writing. The
    // extended-length form lets long paths open.
    const platform::UniqueHandle file(CreateFileW(platform::ExtendedLengthPath(path).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return std::nullopt;
    constexpr DWORD kReadSize = 1024 * 1024;
    // One buffer per thread: a fresh megabyte per file would cost more in page
    // faults than the checksum itself.
    thread_local std::vector<char> buffer(kReadSize);
    ChecksumStream stream;
    for (;;) {
        // The flag is checked before every read, the first one included, so a flag that is already
        // set returns nullopt before any byte is read.
        if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.data(), kReadSize, &read, nullptr)) return std::nullopt;
        // A successful read of zero bytes marks the end of the file. The digest is taken only
        // then, so a failed read never yields a partial checksum.
        if (read == 0) return stream.Finish();
        stream.Add(buffer.data(), read);
        // Each chunk is reported after it has joined the checksum: 1048576 three times, then 5,
        // for a file of 3 MiB plus 5 bytes.
        if (onRead) onRead(read);
    }
}

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

void AppendHex(std::wstring& text, uint64_t value) {
    // Sixteen digits from the top nibble down, zero-padded: 0x21 gives 0000000000000021.
    for (int shift = 60; shift >= 0; shift -= 4) text += kHexDigits[(value >> shift) & 0xF];
}

std::optional<uint64_t> ParseHex(std::wstring_view text) {
    uint64_t value = 0;
    for (const wchar_t c : text) {
        int digit = 0;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return std::nullopt;
        // Upper and lower case both parse. ChecksumFromText always passes exactly 16 digits, so
        // the shifts never drop bits.
        value = (value << 4) | uint64_t(digit);
    }
    return value;
}

}  // namespace

std::wstring ChecksumText(const Checksum128& checksum) {
    std::wstring text;
    text.reserve(32);
    AppendHex(text, checksum.high);
    AppendHex(text, checksum.low);
    return text;
}

std::optional<Checksum128> ChecksumFromText(std::wstring_view text) {
    // The length is checked first, so each half is exactly 16 characters.
    if (text.size() != 32) return std::nullopt;
    const std::optional<uint64_t> high = ParseHex(text.substr(0, 16));
    const std::optional<uint64_t> low = ParseHex(text.substr(16));
    if (!high || !low) return std::nullopt;
    return Checksum128{*low, *high};
}

}  // namespace engine
