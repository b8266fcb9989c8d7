#pragma once
// The tool's texts from "RewindRes.dll" beside the program, and the wording of
// results, sizes and times built from them.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/verify.h"
#include "rewind/arguments.h"
#include "rewind/restore.h"

namespace quickrestore {

// Loads "RewindRes.dll" from the program's folder; false when it is missing.
[[nodiscard]] bool LoadTexts();
// The text numbered `id`; "#<id>" when the library or the text is missing.
[[nodiscard]] std::wstring Text(UINT id);
// The text with "%1", "%2"... replaced by `values`.
[[nodiscard]] std::wstring Format(UINT id, std::initializer_list<std::wstring_view> values);

// Why a file was not restored (or where its kept copy went).
[[nodiscard]] std::wstring DescribeResult(const FileResult& result);
[[nodiscard]] std::wstring DescribeArgumentError(const ParsedArguments& parsed);
// How the restored files compared with the set's manifest; empty when
// nothing was restored.
[[nodiscard]] std::wstring DescribeCheck(const RestoreReport& report);
// What is wrong with a file of the set that verification found.
[[nodiscard]] std::wstring DescribeFinding(const engine::VerifyFinding& finding);
[[nodiscard]] std::wstring SystemErrorText(DWORD error);

// "12.5 MB" in the user's format.
[[nodiscard]] std::wstring FormatBytes(uint64_t bytes);
// A file time (UTC) in the user's date and time format.
[[nodiscard]] std::wstring FormatFileTime(const FILETIME& utc);
// A time that already holds local time (the catalogue's backup time).
[[nodiscard]] std::wstring FormatLocalTime(const FILETIME& local);

}  // namespace quickrestore
