#pragma once
// The selection data the application keeps (both category sets and the
// filters) and the order in which start-up loads and a page commit saves them.
#include "selection/category.h"
#include "selection/filters.h"
#include "settings/settings_store.h"

namespace settings {

struct SelectionState {
    selection::CategorySet quickSet;
    selection::CategorySet personalSet;
    selection::FilterSet filters;
};

// Start-up: the quick and the personal category files, the filters, then the
// options and disks of the settings store. Missing files leave their parts as
// they were.
void LoadSelectionState(SelectionState& state, const SettingsStore& store);

// The options page commits: the filter lists are written and the filters
// reloaded from them, then both category files, the settings store and the two
// extension list files are written. True when every file was written.
[[nodiscard]] bool CommitSelectionOptions(SelectionState& state, const selection::FilterLists& lists,
                                          const SettingsStore& store);
// The same over data held elsewhere (the application's).
[[nodiscard]] bool CommitSelectionOptions(selection::CategorySet& quick, selection::CategorySet& personal,
                                          selection::FilterSet& filters, const selection::FilterLists& lists,
                                          const SettingsStore& store);

}  // namespace settings
