#pragma once
// The tool's command line: /F:"<catalogue>" opens a set; with /All or
// /Only:"<original path prefix>" it restores without a window, into
// /To:"<folder>" (or the original places), with /Conflict:skip|overwrite|newer|keep
// and /Quiet for no output. In the window, /To and /Conflict are the first choices.
#include <string>
#include <string_view>
#include <vector>

#include "rewind/restore.h"

namespace quickrestore {

// Exit codes of the command-line mode.
inline constexpr int kExitAllRestored = 0;      // every chosen file restored (or skipped by the conflict rule)
inline constexpr int kExitSomeNotRestored = 1;  // the output lists each file not restored or not matching
inline constexpr int kExitUnusable = 2;         // a bad command line, or no set to restore from
// Exit codes of /Verify; a bad command line or no set is kExitUnusable as above.
inline constexpr int kExitAllGood = 0;        // every file of the set is as it was saved
inline constexpr int kExitSomeNotGood = 1;    // the output lists each file missing, changed or unreadable
inline constexpr int kExitNotVerifiable = 3;  // the set has no manifest, or it does not read

enum class ArgumentError {
    None,
    UnknownSwitch,    // `offending` names it
    BadConflictRule,  // `offending` holds the value
    AllWithOnly,
    MissingCatalogue,  // /All, /Only or /Verify without /F
    QuietWithWindow,   // /Quiet without /All, /Only or /Verify: the window cannot be quiet
    EmptyValue,        // `offending` names the switch
    VerifyWithRestore,  // /Verify with /All, /Only, /To or /Conflict
};

struct Arguments {
    std::wstring catalogue;          // /F
    std::wstring targetFolder;       // /To; empty: original places
    bool all = false;                // /All
    std::vector<std::wstring> only;  // every /Only
    ConflictRule conflict = ConflictRule::Skip;
    bool quiet = false;   // /Quiet
    bool verify = false;  // /Verify
    [[nodiscard]] bool Windowless() const { return all || !only.empty() || verify; }
};

struct ParsedArguments {
    Arguments arguments;
    ArgumentError error = ArgumentError::None;
    std::wstring offending;
};

// `commandLine` as GetCommandLineW gives it (the program's own path first).
[[nodiscard]] ParsedArguments ParseArguments(std::wstring_view commandLine);

// "skip", "overwrite", "newer", "keep" without regard to case.
[[nodiscard]] bool ParseConflictRule(std::wstring_view text, ConflictRule& rule);

}  // namespace quickrestore
