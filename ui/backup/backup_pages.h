#pragma once
// The pages that start backups: the last page of the quick and personal
// backups (pages 2 and 4, "QuickBackupBurn.aui": the search of the
// selection, then the run) and the settings page of the advanced backup
// (page 6, "BackupSettings.aui": the ticked files collected, then the run).
#include <functional>
#include <memory>

#include "selection/category.h"
#include "selection/scan_result.h"
#include "selection/scanner.h"
#include "ui/page.h"

namespace ui {

inline constexpr wchar_t kBackupBurnLayout[] = L"QuickBackupBurn.aui";
inline constexpr wchar_t kBackupSettingsLayout[] = L"BackupSettings.aui";
inline constexpr int kQuickBurnPage = 2;
inline constexpr int kPersonalBurnPage = 4;
inline constexpr int kBackupSettingsPage = 6;

// What the pages read of the application's data; all owned by it.
struct BackupPageSources {
    selection::ScanJob* scanJob = nullptr;
    const selection::CategorySet* quickSet = nullptr;
    const selection::CategorySet* personalSet = nullptr;
    // The advanced path: fills `files` with the files ticked in the folder
    // tree (with the filters); false when they cannot be collected.
    std::function<bool(selection::ScanResult& files)> collectSelection;
    // The advanced path's full-or-incremental flag.
    bool* advancedFullBackup = nullptr;
};

// Factories for the frame's page table.
[[nodiscard]] PageFactory BackupBurnPageFactory(BackupPageSources sources);
[[nodiscard]] PageFactory BackupSettingsPageFactory(BackupPageSources sources);

}  // namespace ui
