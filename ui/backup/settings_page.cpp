/*
 * Runs the advanced backup page. The files come from the folder tree's ticks rather than from a
 * search: collectSelection gathers them into files_ each time a run is prepared, and the counts
 * shown are those of the last collection. The full-or-incremental choice lives in the
 * application's flag when one is supplied, and in fullBackup_ otherwise.
 */
#include "ui/backup/settings_page.h"

#include "config/package_strings.h"
#include "platform/text.h"
#include "ui/main_frame.h"

namespace ui {
namespace {

constexpr int kAdvancedTitle = 508;
// The page number the schedule button opens.
constexpr int kSchedulePage = 7;
// Catalogue code of a run started from the settings page.
constexpr int32_t kSettingsPageProject = 2;

std::wstring Text(int number) {
    return config::LoadPackageString(number);
}

}  // namespace

BackupSettingsPage::BackupSettingsPage(MainFrame& frame, BackupPageSources sources)
    : BackupRunPage(frame), sources_(std::move(sources)) {}

bool BackupSettingsPage::OnCreated() {
    SetTitle(Text(kAdvancedTitle));
    BindRunControls();
    bindings().On(Find(L"butn_scheduleit"), tesk_event::kClick, [this] { frame().ShowPage(kSchedulePage); });
    return true;
}

void BackupSettingsPage::OnShow() {
    ShowRunDefaults();
    ShowCounts();
}

void BackupSettingsPage::ShowCounts() {
    // An empty folder list means nothing has been collected yet, so the counts stay blank instead
    // of showing zero.
    const bool collected = !files_.folders.empty();
    Find(L"view_filenum").SetText(
        collected ? platform::FillFormat(Text(run_text::kFileCount), {std::to_wstring(files_.FileCount())}) : L"");
    Find(L"view_filesize").SetText(
        collected ? platform::FillFormat(Text(run_text::kByteCount), {platform::ByteSizeText(files_.ByteCount())})
                  : L"");
}

const selection::ScanResult* BackupSettingsPage::PrepareFiles() {
    // The ticked files as they are now, filters applied.
    files_.Clear();
    // Without a collector the empty result goes to the run; a collector that returns false stops
    // the run before it starts.
    if (sources_.collectSelection && !sources_.collectSelection(files_)) return nullptr;
    ShowCounts();
    return &files_;
}

void BackupSettingsPage::CompleteRequest(engine::BackupRequest& request) const {
    request.backupProject = kSettingsPageProject;
}

bool BackupSettingsPage::FullBackup() const {
    // The application's flag, when supplied, wins over fullBackup_.
    return sources_.advancedFullBackup ? *sources_.advancedFullBackup : fullBackup_;
}

void BackupSettingsPage::SetFullBackup(bool full) {
    // fullBackup_ is updated as well, so it holds the last choice even when the shared flag is in
    // use.
    fullBackup_ = full;
    if (sources_.advancedFullBackup) *sources_.advancedFullBackup = full;
}

void BackupSettingsPage::EnablePageControls(bool enable) {
    Find(L"butn_scheduleit").Enable(enable);
}

PageFactory BackupSettingsPageFactory(BackupPageSources sources) {
    return [sources](MainFrame& frame, int, skin::Control layer) -> std::unique_ptr<Page> {
        auto page = std::make_unique<BackupSettingsPage>(frame, sources);
        if (!page->Load(kBackupSettingsLayout, layer)) return nullptr;
        return page;
    };
}

}  // namespace ui
