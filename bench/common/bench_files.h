#pragma once
// Helpers the benchmarks share: data files of a given size, the copy
// benchmark's data sets, and a folder read back as the scan result a run
// takes (without the scanner's rules).
#include <cstdint>
#include <string>
#include <vector>

#include "selection/scan_result.h"

namespace benchfiles {

// Writes `size` bytes, repeating `block`; false when the file cannot be written.
bool WriteFileOfSize(const std::wstring& path, uint64_t size, const std::vector<char>& block);

// The small-file tree of the scan benchmarks, laid out once in `root`: ten
// top folders of twenty folders each, a hundred files of 0 to 6 bytes in
// every leaf (20,000 files) with a mix of extensions. False when it cannot be
// written.
bool LayOutSmallFileTree(const std::wstring& root);

// Lays out (once) one data set of the copy benchmark in ROOT\data\<set>, with
// a "<set>.complete" file beside it when done: "A" 4 files of 256 MiB; "B"
// 20,000 files of 4 KiB in 200 folders; "C" 2,000 files of 1 KiB to 8 MiB
// (spread evenly on a log scale) in 20 folders; "D" 5,000 files of 4 KiB in
// one folder. False for another name or when a file cannot be written.
bool LayOutCopySet(const std::wstring& root, const std::wstring& set);

// Every file below `folder`, one scanned folder per folder that holds files.
void WalkIntoScan(const std::wstring& folder, selection::ScanResult& scan);

}  // namespace benchfiles
