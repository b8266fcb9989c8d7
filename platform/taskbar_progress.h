#pragma once
// The progress shown on a window's taskbar button (ITaskbarList3, Windows 7
// and later). Where the shell offers no taskbar list, every call does nothing.
//
// Threads: the thread that owns the window; COM initialised there.
#include <windows.h>

#include <cstdint>

struct ITaskbarList3;

namespace platform {

class TaskbarProgress {
public:
    explicit TaskbarProgress(HWND window);
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;
    // Takes the progress off the button.
    ~TaskbarProgress();

    [[nodiscard]] bool available() const { return list_ != nullptr; }
    void SetValue(uint64_t done, uint64_t total) const;
    void SetIndeterminate() const;
    void Clear() const;

private:
    HWND window_;
    ITaskbarList3* list_ = nullptr;
};

}  // namespace platform
