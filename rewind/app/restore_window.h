#pragma once
// The tool's window: the set's name, time, comment and contents as a tree
// with ticks, a search box, where to restore to and what to do with existing
// files, then the restore on a worker thread with progress and a stop button,
// and the list of every file not restored with its reason.
#include <windows.h>

#include "rewind/arguments.h"
#include "rewind/opened_set.h"
#include "rewind/set_contents.h"

namespace quickrestore {

// Shows the window and runs its message loop until it closes; returns the
// process exit code (as the command-line mode's, for the last restore run).
[[nodiscard]] int RunRestoreWindow(HINSTANCE instance, const OpenedSet& set, SetContents contents,
                                   const Arguments& args);

}  // namespace quickrestore
