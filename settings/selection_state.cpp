/*
 * Loads and saves the application's selection state in a fixed order. The category and filter
 * files come first, then the settings store, whose options and disks override what the sets
 * loaded.
 */
#include "settings/selection_state.h"

#include "selection/category_file.h"

namespace settings {

void LoadSelectionState(SelectionState& state, const SettingsStore& store) {
    (void)selection::LoadCategorySet(state.quickSet, selection::SetIndex::Quick);
    (void)selection::LoadCategorySet(state.personalSet, selection::SetIndex::Personal);
    (void)selection::LoadFilterSet(state.filters);
    // This runs after the category files, so the store's options and disk list replace theirs.
    store.LoadInto(state.quickSet, state.personalSet);
}

bool CommitSelectionOptions(SelectionState& state, const selection::FilterLists& lists, const SettingsStore& store) {
    return CommitSelectionOptions(state.quickSet, state.personalSet, state.filters, lists, store);
}

bool CommitSelectionOptions(selection::CategorySet& quick, selection::CategorySet& personal,
                            selection::FilterSet& filters, const selection::FilterLists& lists,
                            const SettingsStore& store) {
    // The filters are reloaded right after the lists are written, so SaveFrom and the extension
    // list files use the new include mode and lists.
    const bool filtersSaved = selection::SaveFilterLists(lists);
    (void)selection::LoadFilterSet(filters);
    const bool quickSaved = selection::SaveCategorySet(quick, selection::SetIndex::Quick);
    const bool personalSaved = selection::SaveCategorySet(personal, selection::SetIndex::Personal);
    const bool settingsSaved = store.SaveFrom(quick, personal, filters.includeMode);
    const bool listsSaved = selection::WriteExtensionListFiles(filters);
    // Every write runs even after an earlier one fails; only the returned result combines them.
    return filtersSaved && quickSaved && personalSaved && settingsSaved && listsSaved;
}

}  // namespace settings
