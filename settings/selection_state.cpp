#include "settings/selection_state.h"

#include "selection/category_file.h"

namespace settings {

void LoadSelectionState(SelectionState& state, const SettingsStore& store) {
    (void)selection::LoadCategorySet(state.quickSet, selection::SetIndex::Quick);
    (void)selection::LoadCategorySet(state.personalSet, selection::SetIndex::Personal);
    (void)selection::LoadFilterSet(state.filters);
    store.LoadInto(state.quickSet, state.personalSet);
}

bool CommitSelectionOptions(SelectionState& state, const selection::FilterLists& lists, const SettingsStore& store) {
    const bool filtersSaved = selection::SaveFilterLists(lists);
    (void)selection::LoadFilterSet(state.filters);
    const bool quickSaved = selection::SaveCategorySet(state.quickSet, selection::SetIndex::Quick);
    const bool personalSaved = selection::SaveCategorySet(state.personalSet, selection::SetIndex::Personal);
    const bool settingsSaved = store.SaveFrom(state.quickSet, state.personalSet, state.filters.includeMode);
    const bool listsSaved = selection::WriteExtensionListFiles(state.filters);
    return filtersSaved && quickSaved && personalSaved && settingsSaved && listsSaved;
}

}  // namespace settings
