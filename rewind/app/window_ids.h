#pragma once
// The window's class and control numbers: what scripts and the tests that
// drive the window from outside find it by.
namespace quickrestore {

inline constexpr wchar_t kWindowClassName[] = L"LmrQuickRestoreWindow";

enum ControlId : int {
    IdTitle = 100,
    IdInfo,
    IdLocation,
    IdCommentLabel,
    IdComment,
    IdSearch,
    IdTicked,
    IdTree,
    IdList,
    IdRestoreTo,
    IdOriginal,
    IdThisFolder,
    IdFolder,
    IdBrowse,
    IdWhenExists,
    IdConflict,
    IdProgress,
    IdRestore,
    IdStop,
    IdClose,
    IdStatus,
    IdCurrent,
};

}  // namespace quickrestore
