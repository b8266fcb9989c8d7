/*
 * Three move-only owners, each releasing one kind of Win32 resource when destroyed or reset:
 * kernel handles with CloseHandle, search handles with FindClose and modules with FreeLibrary.
 * Each treats its own empty values as owning nothing, so destroying or resetting an empty owner
 * makes no call. Moving leaves the source empty, so the moved-from owner closes nothing.
 */
#pragma once
// RAII owners of kernel handles, find handles and loaded modules.
#include <windows.h>

#include <utility>

namespace platform {

// Owns a handle closed with CloseHandle; null and INVALID_HANDLE_VALUE mean none.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    // release hands over the raw handle and leaves null behind, so the source's destructor does
    // nothing.
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    [[nodiscard]] HANDLE get() const { return handle_; }
    // Both null and INVALID_HANDLE_VALUE count as empty, because different creating calls report
    // failure with one or the other.
    [[nodiscard]] bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return valid(); }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr) {
        if (valid()) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// Owns a FindFirstFileW search handle.
class UniqueFindHandle {
public:
    UniqueFindHandle() = default;
    explicit UniqueFindHandle(HANDLE handle) : handle_(handle) {}
    UniqueFindHandle(const UniqueFindHandle&) = delete;
    UniqueFindHandle& operator=(const UniqueFindHandle&) = delete;
    // This class's empty value is INVALID_HANDLE_VALUE, which FindFirstFileW returns on failure,
    // unlike UniqueHandle's null.
    UniqueFindHandle(UniqueFindHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueFindHandle& operator=(UniqueFindHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~UniqueFindHandle() { reset(); }

    [[nodiscard]] HANDLE get() const { return handle_; }
    // Null also counts as empty, so it is never passed to FindClose.
    [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    explicit operator bool() const { return valid(); }
    void reset() {
        if (valid()) FindClose(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Owns a module loaded with LoadLibraryW.
class UniqueModule {
public:
    UniqueModule() = default;
    explicit UniqueModule(HMODULE module) : module_(module) {}
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    UniqueModule(UniqueModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    UniqueModule& operator=(UniqueModule&& other) noexcept {
        if (this != &other) {
            reset();
            module_ = std::exchange(other.module_, nullptr);
        }
        return *this;
    }
    ~UniqueModule() { reset(); }

    [[nodiscard]] HMODULE get() const { return module_; }
    explicit operator bool() const { return module_ != nullptr; }
    void reset() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }
    // Typed export lookup; null when the module or the export is missing.
    template <typename Fn>
    [[nodiscard]] Fn Export(const char* name) const {
        // GetProcAddress's result is cast through void* to Fn, so Fn must match the export's real
        // signature.
        return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
    }

private:
    HMODULE module_ = nullptr;
};

}  // namespace platform
