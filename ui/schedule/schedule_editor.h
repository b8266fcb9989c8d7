#pragma once
// The schedule editor's controls on a page: how often ("comb_whattime"), the
// weekday or day of month ("comb_date"), the date picker in "cata_Date", the
// time fields "edit_time_H/M/S" with "edit_time_AMPM" and the up and down
// buttons, and a hidden time picker in "cata_time" that holds the time. The
// wizard's schedule step and the edit page each own one. User-interface
// thread.
#include <windows.h>

#include <optional>

#include "schedule/editor_clock.h"
#include "ui/page.h"

namespace ui {

class ScheduleEditor {
public:
    ScheduleEditor() = default;
    ScheduleEditor(const ScheduleEditor&) = delete;
    ScheduleEditor& operator=(const ScheduleEditor&) = delete;
    ~ScheduleEditor();

    // Finds the controls of `page`, creates the two pickers, reads the
    // locale's clock and binds the controls.
    void Attach(SkinPage& page);
    // Shows a choice: both pickers, the fields, the type and its selector.
    void ShowChoice(const schedule::ScheduleChoice& choice);
    // What the controls hold now.
    [[nodiscard]] schedule::ScheduleChoice ReadChoice() const;
    // A one-time schedule in the past is refused with message 33.
    [[nodiscard]] bool Validate() const;

    [[nodiscard]] const schedule::LocaleClock& clock() const { return clock_; }

private:
    void OnTypeChanged(int type, std::optional<int> selected);
    void ShowTime(const SYSTEMTIME& time);
    void Step(int direction, std::optional<schedule::TimeField> field);
    void OnTimeTyped();
    [[nodiscard]] std::optional<schedule::TimeField> FocusedField() const;
    [[nodiscard]] SYSTEMTIME PickerTime(HWND picker) const;
    void PlacePickers();

    skin::Control type_, day_, dateArea_, timeArea_, calendarButton_;
    skin::Control hour_, minute_, second_, designator_, up_, down_, dateLabel_;
    HWND datePicker_ = nullptr, timePicker_ = nullptr;
    schedule::LocaleClock clock_;
    schedule::TimeField lastField_ = schedule::TimeField::Hour;
    int weekDay_ = 1;   // kept while another type is shown
    int monthDay_ = 1;  // 1..31
    bool showing_ = false;  // the fields are being written, not typed
};

}  // namespace ui
