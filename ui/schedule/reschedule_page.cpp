/*
 * Lets the user change when one listed entry runs. Edit looks the entry up in the schedule file,
 * stores its id and loads its type, start time and week day into the editor. Save validates,
 * writes the change under that stored id and returns to the history page, which refreshes when
 * shown.
 */
#include "ui/schedule/reschedule_page.h"

#include "schedule/schedule_entry.h"
#include "schedule/schedule_file.h"
#include "ui/main_frame.h"
#include "ui/schedule/history_page.h"

namespace ui {

std::unique_ptr<Page> ReschedulePage::Make(MainFrame& frame, int, skin::Control layer) {
    auto page = std::make_unique<ReschedulePage>(frame);
    if (!page->Load(kReschedulePageLayout, layer)) return nullptr;
    return page;
}

bool ReschedulePage::OnCreated() {
    SetTitle(Find(L"view_title").Text());
    editor_.Attach(*this);
    bindings().On(Find(L"butn_ok"), tesk_event::kClick, [this] { Save(); });
    for (const wchar_t* name : {L"butn_cancel", L"butn_back"}) {
        bindings().On(Find(name), tesk_event::kClick, [this] { frame().ShowPage(kHistoryPage); });
    }
    return true;
}

bool ReschedulePage::Edit(const std::wstring& projectName, const std::wstring& nodeId) {
    std::optional<schedule::ScheduleNode> node;
    {
        schedule::ScheduleFile file;
        if (file.Load()) node = file.GetById(nodeId);
    }
    if (!node) {
        frame().ShowPage(kHistoryPage);
        return false;
    }
    nodeId_ = nodeId;
    Find(L"view_name").SetText(projectName);
    editor_.ShowChoice({node->scheduleType, node->startTime, node->weekDay});
    return true;
}

void ReschedulePage::Save() {
    if (!editor_.Validate()) return;
    (void)schedule::ChangeScheduleEntry(nodeId_, editor_.ReadChoice());
    frame().ShowPage(kHistoryPage);
}

}  // namespace ui
