// A stand-in for the schedule library, for tests of its callers: it asks
// question 120 and then 61, waits once through the wait callback, and keeps
// asking the progress callback until that says stop (at most ten seconds, or
// the configured number of steps); it leaves kRunNotCompleted when it was
// stopped, else the configured result. What it saw is kept for the test,
// which loads the same module to read it.
#include <windows.h>

#include <string>

#include "schedule/run/schedule_library.h"

namespace {

std::wstring g_commandLine;
uint32_t g_blockSize = 0;
int g_messageAnswer = -1;
int g_progressCalls = 0;
int g_waitAnswer = -1;
int g_secondAnswer = -1;
int g_steps = 1000;
int g_resultWhenDone = schedule::kRunCompleted;

}  // namespace

extern "C" __declspec(dllexport) int SBE_RunSchedule(const wchar_t* commandLine, schedule::RunCallbacks* callbacks) {
    g_commandLine = commandLine ? commandLine : L"";
    g_blockSize = callbacks->size;
    g_messageAnswer = callbacks->message ? callbacks->message(120, MB_RETRYCANCEL, callbacks->context) : -1;
    g_secondAnswer = callbacks->message ? callbacks->message(61, 12353, callbacks->context) : -1;
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_waitAnswer = callbacks->wait ? callbacks->wait(never, 20, 1) : -1;
    CloseHandle(never);
    bool stopped = false;
    for (int i = 0; i < g_steps && !stopped; ++i) {
        ++g_progressCalls;
        stopped = callbacks->progress(L"C:\\file.txt", i % 100, callbacks->context) == 0;
        Sleep(10);
    }
    callbacks->result = stopped ? schedule::kRunNotCompleted : g_resultWhenDone;
    return 0;
}

extern "C" __declspec(dllexport) const wchar_t* FakeCommandLine() {
    return g_commandLine.c_str();
}
extern "C" __declspec(dllexport) uint32_t FakeBlockSize() {
    return g_blockSize;
}
extern "C" __declspec(dllexport) int FakeMessageAnswer() {
    return g_messageAnswer;
}
extern "C" __declspec(dllexport) int FakeWaitAnswer() {
    return g_waitAnswer;
}
extern "C" __declspec(dllexport) int FakeProgressCalls() {
    return g_progressCalls;
}
extern "C" __declspec(dllexport) int FakeSecondAnswer() {
    return g_secondAnswer;
}
extern "C" __declspec(dllexport) void FakeConfigure(int steps, int resultWhenDone) {
    g_steps = steps;
    g_resultWhenDone = resultWhenDone;
}
