#pragma once
// The set the tool works on, found from its catalogue. The set folder is the
// folder that holds the catalogue, wherever the set has been moved since.
#include <windows.h>

#include <optional>
#include <string>

namespace quickrestore {

struct OpenedSet {
    std::wstring catalogue;  // full path
    std::wstring folder;     // the set folder, without the trailing "\"
    std::wstring name;
    std::wstring comment;
    FILETIME backupTime{};  // local time, as the catalogue stores it
};

enum class OpenProblem { None, NoSuchFile, UnreadableCatalogue };

// Reads the catalogue at `cataloguePath` (relative paths against the current
// folder). A catalogue that is not there any more is looked for under the
// drive letter its disk has now.
[[nodiscard]] OpenProblem OpenSet(const std::wstring& cataloguePath, OpenedSet& set);

// The newest catalogue (".DOZ") in `folder`: how the tool finds its set when
// it is started from the set's own medium without a command line.
[[nodiscard]] std::optional<std::wstring> FindCatalogueIn(const std::wstring& folder);

}  // namespace quickrestore
