#pragma once
// The process error mode, set for a scope and restored afterwards.
#include <windows.h>

namespace platform {

// Turns off the system's critical-error and open-file boxes (an empty floppy
// or card reader would otherwise ask the user) while the object lives.
class QuietErrorMode {
public:
    QuietErrorMode() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;
    ~QuietErrorMode() { SetErrorMode(previous_); }

private:
    UINT previous_;
};

}  // namespace platform
