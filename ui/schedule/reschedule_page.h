#pragma once
// Page 14, "Reschedule.aui": changes the schedule of a listed project and
// returns to the history page. User-interface thread.
#include <string>

#include "ui/page.h"
#include "ui/schedule/schedule_editor.h"

namespace ui {

inline constexpr wchar_t kReschedulePageLayout[] = L"Reschedule.aui";
inline constexpr int kReschedulePage = 14;

class ReschedulePage : public SkinPage {
public:
    using SkinPage::SkinPage;
    static std::unique_ptr<Page> Make(MainFrame& frame, int pageNumber, skin::Control layer);

    // Loads the entry `nodeId` of the project into the editor; false (and
    // back to the history page) when the entry is no longer listed.
    bool Edit(const std::wstring& projectName, const std::wstring& nodeId);

protected:
    bool OnCreated() override;

private:
    void Save();

    ScheduleEditor editor_;
    std::wstring nodeId_;
};

}  // namespace ui
