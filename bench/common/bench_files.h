#pragma once
// Helpers the benchmarks share: data files of a given size, and a folder
// read back as the scan result a run takes (without the scanner's rules).
#include <cstdint>
#include <string>
#include <vector>

#include "selection/scan_result.h"

namespace benchfiles {

// Writes `size` bytes, repeating `block`; false when the file cannot be written.
bool WriteFileOfSize(const std::wstring& path, uint64_t size, const std::vector<char>& block);

// Every file below `folder`, one scanned folder per folder that holds files.
void WalkIntoScan(const std::wstring& folder, selection::ScanResult& scan);

}  // namespace benchfiles
