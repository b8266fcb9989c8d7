#include "platform/wait.h"

#include <mmsystem.h>

namespace platform {

// Dispatches every queued message; false when a WM_QUIT was met (reposted).
static bool PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

bool WaitWithMessages(HANDLE handle, DWORD timeoutMs) {
    const DWORD start = timeGetTime();
    for (;;) {
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD elapsed = timeGetTime() - start;
            remaining = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, remaining, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return false;  // time-out or failure
        if (!PumpMessages()) {
            // Quit requested: keep WM_QUIT queued for the outer loop and wait plainly.
            DWORD rest = INFINITE;
            if (timeoutMs != INFINITE) {
                const DWORD elapsed = timeGetTime() - start;
                rest = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
            }
            return WaitForSingleObject(handle, rest) == WAIT_OBJECT_0;
        }
    }
}

}  // namespace platform
