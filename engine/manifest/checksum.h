#pragma once
// Checksums of file data: XXH3-128, computed from the bytes as they pass, so a
// copy checksums what it reads without reading the source twice.
//
// Threads: any; a stream belongs to one thread at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

struct Checksum128 {
    uint64_t low = 0, high = 0;
    friend bool operator==(const Checksum128&, const Checksum128&) = default;
};

// A file's checksum computed from its bytes as they pass, in any chunking.
class ChecksumStream {
public:
    ChecksumStream();
    ~ChecksumStream();
    ChecksumStream(ChecksumStream&&) noexcept;
    ChecksumStream& operator=(ChecksumStream&&) noexcept;
    ChecksumStream(const ChecksumStream&) = delete;
    ChecksumStream& operator=(const ChecksumStream&) = delete;

    void Add(const void* data, size_t size);
    // The checksum of every byte added so far; more may be added afterwards.
    [[nodiscard]] Checksum128 Finish() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Called after each read of ChecksumOfFile with the bytes read by it.
using ReadCallback = std::function<void(uint64_t bytes)>;

// Reads a whole file (a path of any length) and checksums it; nullopt when it
// cannot be opened or read, or when `stop` becomes true on the way.
[[nodiscard]] std::optional<Checksum128> ChecksumOfFile(const std::wstring& path,
                                                        const std::atomic<bool>* stop = nullptr,
                                                        const ReadCallback& onRead = nullptr);

// 32 lower-case hex digits, the high half first (the usual way to write it).
[[nodiscard]] std::wstring ChecksumText(const Checksum128& checksum);
// The other way; nullopt unless exactly 32 hex digits.
[[nodiscard]] std::optional<Checksum128> ChecksumFromText(std::wstring_view text);

}  // namespace engine
