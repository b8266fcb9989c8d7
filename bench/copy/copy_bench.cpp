// Copy benchmark, the Windows side: lays out the data sets (once) and times
// one full backup of a set by the engine, or one copy of it by Wine's xcopy.
// run.sh runs it in rounds beside a native `cp -a` and prints the table.
//
//   copy_bench.exe ROOT generate
//   copy_bench.exe ROOT engine SET [RUN]   prints "<seconds> <seconds until End> <files> <bytes>"
//   copy_bench.exe ROOT xcopy SET [RUN]    (SET "empty" times xcopy's start-up)
//   copy_bench.exe ROOT checksum           prints the checksum's speed in memory, GB/s
// Each copy goes to ROOT\out\<tool>-SET[-RUN], a folder of its own.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_files.h"
#include "config/configuration.h"
#include "engine/backup_job.h"
#include "engine/manifest/checksum.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "selection/scan_result.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Generate(const std::wstring& root) {
    for (const wchar_t* set : {L"A", L"B", L"C", L"D"})
        if (!benchfiles::LayOutCopySet(root, set)) return false;
    return true;
}

struct Display {
    int percent = 0;
    Clock::time_point ended;  // when the run said End: the set is complete, archive bits not yet cleared
};

// What a page's callback does: read a stop flag, keep a percent.
int16_t PageLikeCallback(engine::BackupEvent event, intptr_t argument, void* context) {
    Display& display = *static_cast<Display*>(context);
    if (event == engine::BackupEvent::Progress)
        display.percent = reinterpret_cast<const engine::ProgressInfo*>(argument)->percent;
    if (event == engine::BackupEvent::End) display.ended = Clock::now();
    return 0;
}

int TimeEngine(const std::wstring& root, const std::wstring& set, const std::wstring& output) {
    config::SetConfiguration(config::ResolveConfiguration(
        platform::JoinPath(platform::FolderOf(platform::ModuleFolder()), L"program"), platform::ModuleFilePath()));
    selection::ScanResult scan;
    benchfiles::WalkIntoScan(platform::JoinPath(root, L"data\\" + set), scan);
    engine::BackupJob job(&scan, platform::JoinPath(root, L"out\\engine-" + output), L"", scan.ByteCount());
    Display display;
    job.SetProgress(&PageLikeCallback, &display);
    engine::BackupSummary summary;
    const auto start = Clock::now();
    const int16_t result = job.Run(&summary);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double copying = std::chrono::duration<double>(display.ended - start).count();
    if (result != 0 || summary.filesFailed != 0 || display.percent != 100) {
        fwprintf(stderr, L"engine run failed: %d, %u failed\n", result, summary.filesFailed);
        return 1;
    }
    wprintf(L"%.3f %.3f %u %llu\n", seconds, copying, summary.filesCopied,
            static_cast<unsigned long long>(scan.ByteCount()));
    return 0;
}

int TimeXcopy(const std::wstring& root, const std::wstring& set, const std::wstring& output) {
    const std::wstring source = platform::JoinPath(root, L"data\\" + set);
    if (set == L"empty") (void)platform::CreateFolderTree(source);
    std::wstring line =
        L"xcopy.exe \"" + source + L"\" \"" + platform::JoinPath(root, L"out\\xcopy-" + output) + L"\" /E /I /H /K /Y";
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    platform::UniqueHandle nul{CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           OPEN_EXISTING, 0, nullptr)};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fwprintf(stderr, L"xcopy did not start: %lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0 && set != L"empty") fwprintf(stderr, L"xcopy ended with %lu\n", code);
    wprintf(L"%.3f\n", seconds);
    return 0;
}

// The checksum every copy computes, over 256 MiB in memory in copy-sized
// chunks: best of three.
int TimeChecksum() {
    std::vector<char> data(256 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        engine::ChecksumStream stream;
        const auto start = Clock::now();
        for (size_t at = 0; at < data.size(); at += engine::kCopyChunkSize)
            stream.Add(data.data() + at, engine::kCopyChunkSize);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (stream.Finish().low == 0 && stream.Finish().high == 0) return 1;  // keeps the work
        best = std::max(best, static_cast<double>(data.size()) / 1e9 / seconds);
    }
    wprintf(L"%.2f\n", best);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: copy_bench ROOT generate | engine SET | xcopy SET\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const std::wstring action = argv[2];
    if (action == L"generate") return Generate(root) ? 0 : 1;
    if (action == L"checksum") return TimeChecksum();
    if (argc < 4) return 2;
    const std::wstring set = argv[3];
    const std::wstring output = argc > 4 ? set + L"-" + argv[4] : set;
    if (action == L"engine") return TimeEngine(root, set, output);
    if (action == L"xcopy") return TimeXcopy(root, set, output);
    return 2;
}
