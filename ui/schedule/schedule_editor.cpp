/*
 * Drives a page's schedule controls: the type combo, the day combo, a date picker and separate
 * hour, minute, second and designator fields. Attach must run first: it finds the controls,
 * creates the date picker and a hidden time picker, and binds the events. The hidden time picker
 * holds the time; Step and OnTimeTyped update it and ShowTime writes it to the fields. ShowChoice
 * fills everything from a stored choice, and ReadChoice and Validate read it back.
 */
#include "ui/schedule/schedule_editor.h"

#include <commctrl.h>

#include <algorithm>

#include "config/package_strings.h"
#include "ui/message_dialog.h"

namespace ui {
namespace {

// Indexed by schedule type 0 to 3, the order in which the type combo lists them.
constexpr int kTypeNames[] = {25, 23, 24, 152};  // once, daily, weekly, monthly
// The seven day names are consecutive string numbers starting here with Sunday, matching
// day-of-week 0 to 6.
constexpr int kSundayName = 26;
constexpr int kDateLabel = 1513, kDayLabel = 1514;
constexpr int kPastTimeMessage = 33;
constexpr int kDatePickerId = 104, kTimePickerId = 103;

// Creates a date-time picker that fills the area's client rectangle, with id as its control id;
// returns null when the area has no window, a case every later use checks.
HWND CreatePicker(skin::Control area, DWORD style, int id) {
    HWND parent = area.Window();
    if (!parent) return nullptr;
    RECT client{};
    GetClientRect(parent, &client);
    return CreateWindowExW(0, DATETIMEPICK_CLASSW, L"", WS_CHILD | style, 0, 0, client.right, client.bottom, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), GetModuleHandleW(nullptr), nullptr);
}

// SystemTimeToFileTime fails for impossible fields such as month 13 or 31 April, so the result
// tells whether the value is a real date.
bool IsValidDate(const SYSTEMTIME& time) {
    FILETIME unused{};
    return SystemTimeToFileTime(&time, &unused) != FALSE;
}

SYSTEMTIME Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

}  // namespace

ScheduleEditor::~ScheduleEditor() {
    // The pickers are children of skin areas and may already be gone with their parent, hence the
    // IsWindow check.
    if (datePicker_ && IsWindow(datePicker_)) DestroyWindow(datePicker_);
    if (timePicker_ && IsWindow(timePicker_)) DestroyWindow(timePicker_);
}

void ScheduleEditor::Attach(SkinPage& page) {
    type_ = page.Find(L"comb_whattime");
    day_ = page.Find(L"comb_date");
    dateArea_ = page.Find(L"cata_Date");
    timeArea_ = page.Find(L"cata_time");
    calendarButton_ = page.Find(L"butn_1");
    hour_ = page.Find(L"edit_time_H");
    minute_ = page.Find(L"edit_time_M");
    second_ = page.Find(L"edit_time_S");
    designator_ = page.Find(L"edit_time_AMPM");
    up_ = page.Find(L"butn_up");
    down_ = page.Find(L"butn_down");
    dateLabel_ = page.Find(L"view_sdate1");
    clock_ = schedule::ReadLocaleClock();

    // Registers the date-time picker class before the pickers are created.
    const INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_DATE_CLASSES};
    InitCommonControlsEx(&classes);
    datePicker_ = CreatePicker(dateArea_, WS_VISIBLE | WS_TABSTOP | DTS_RIGHTALIGN | DTS_SHORTDATEFORMAT, kDatePickerId);
    // Created without WS_VISIBLE: the edit fields show this picker's time.
    timePicker_ = CreatePicker(timeArea_, DTS_TIMEFORMAT, kTimePickerId);
    if (timePicker_ && !clock_.timeFormat.empty())
        SendMessageW(timePicker_, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(clock_.timeFormat.c_str()));
    // The date picker takes the hour field's font so the date matches the time fields.
    if (datePicker_ && hour_.Window())
        SendMessageW(datePicker_, WM_SETFONT, SendMessageW(hour_.Window(), WM_GETFONT, 0, 0), FALSE);

    type_.ClearItems();
    for (int name : kTypeNames) type_.AddItem(config::LoadPackageString(name));
    // The designator field appears only on a 12-hour clock.
    designator_.Show(!clock_.twentyFourHour);
    for (const wchar_t* separator : {L"view_timesep1", L"view_timesep2"}) page.Find(separator).SetText(clock_.timeSeparator);

    EventBindings& b = page.bindings();
    b.On(type_, tesk_event::kSelectionChanged, [this] { OnTypeChanged(type_.Selection(), std::nullopt); });
    b.On(day_, tesk_event::kSelectionChanged, [this] {
        // Only weekly selections are remembered here; a monthly day is read from the combo in
        // ReadChoice.
        if (type_.Selection() == schedule::kWeekly && day_.Selection() >= 0) weekDay_ = day_.Selection();
    });
    // A press on a step button acts on the focused field and keeps the focus
    // there; a click from the keyboard acts on the field stepped last.
    for (const auto& [button, direction] : {std::pair{up_, 1}, std::pair{down_, -1}}) {
        const int step = direction;
        b.Bind(button, tesk_event::kPointerPress, [this, step](intptr_t, intptr_t) {
            Step(step, FocusedField());
            return 1;
        });
        b.On(button, tesk_event::kClick, [this, step] { Step(step, std::nullopt); });
    }
    for (const skin::Control& field : {hour_, minute_, second_, designator_}) {
        b.On(field, tesk_event::kTextChanged, [this] { OnTimeTyped(); });
    }
    b.On(calendarButton_, tesk_event::kClick, [this] {
        // F4 opens the picker's drop-down calendar; nothing happens while the date is not
        // editable.
        if (!datePicker_ || !IsWindowEnabled(datePicker_)) return;
        SetFocus(datePicker_);
        SendMessageW(datePicker_, WM_KEYDOWN, VK_F4, 0);
    });
    // Keeps both pickers filling their areas when the layout moves.
    b.On(dateArea_, tesk_event::kGeometryChanged, [this] { PlacePickers(); });
}

void ScheduleEditor::PlacePickers() {
    for (HWND picker : {datePicker_, timePicker_}) {
        if (!picker) continue;
        RECT client{};
        GetClientRect(GetParent(picker), &client);
        SetWindowPos(picker, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// An invalid stored date is replaced by today at the stored time of day. Values are clamped to the
// ranges the combos hold: week day 0 to 6, month day 1 to 31, type 0 to 3. Example: a monthly
// choice started on day 15 selects item 14 of the list 1 to 31.
void ScheduleEditor::ShowChoice(const schedule::ScheduleChoice& choice) {
    SYSTEMTIME date = choice.startTime;
    if (!IsValidDate(date)) date = schedule::WithTimeOfDay(Today(), choice.startTime);
    if (datePicker_) SendMessageW(datePicker_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    if (timePicker_) SendMessageW(timePicker_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    ShowTime(date);
    weekDay_ = std::clamp(choice.weekDay, 0, 6);
    monthDay_ = std::clamp<int>(choice.startTime.wDay, 1, 31);
    const int type = std::clamp(choice.scheduleType, 0, 3);
    type_.SelectItem(type);
    OnTypeChanged(type, type == schedule::kWeekly    ? std::optional<int>(weekDay_)
                        : type == schedule::kMonthly ? std::optional<int>(monthDay_ - 1)
                                                     : std::nullopt);
}

// Once and daily show the date, but only once lets it change. Weekly and monthly show the day
// combo instead, refilled each time with day names or the numbers 1 to 31; it selects the given
// index, or else today's week day or day of the month.
void ScheduleEditor::OnTypeChanged(int type, std::optional<int> selected) {
    const bool usesDate = type == schedule::kOnce || type == schedule::kDaily;
    dateArea_.Show(usesDate);
    calendarButton_.Show(usesDate);
    day_.Show(!usesDate);
    const bool dateEditable = type == schedule::kOnce;
    dateArea_.Enable(dateEditable);
    calendarButton_.Enable(dateEditable);
    if (datePicker_) EnableWindow(datePicker_, dateEditable);
    dateLabel_.SetText(config::LoadPackageString(usesDate ? kDateLabel : kDayLabel));
    if (usesDate) return;

    const SYSTEMTIME today = Today();
    day_.ClearItems();
    if (type == schedule::kWeekly) {
        for (int day = 0; day < 7; ++day) day_.AddItem(config::LoadPackageString(kSundayName + day));
        day_.SelectItem(selected.value_or(today.wDayOfWeek));
        weekDay_ = day_.Selection();
    } else {
        for (int day = 1; day <= 31; ++day) day_.AddItem(std::to_wstring(day));
        day_.SelectItem(selected.value_or(today.wDay - 1));
    }
}

void ScheduleEditor::ShowTime(const SYSTEMTIME& time) {
    const schedule::TimeFields fields = schedule::ShowTime(time, clock_);
    // Set while the fields are written, so OnTimeTyped ignores the text changes these writes
    // raise.
    showing_ = true;
    hour_.SetText(fields.hour);
    minute_.SetText(fields.minute);
    second_.SetText(fields.second);
    designator_.SetText(fields.designator);
    showing_ = false;
}

// Falls back to the current local time when the picker does not exist.
SYSTEMTIME ScheduleEditor::PickerTime(HWND picker) const {
    SYSTEMTIME time = Today();
    if (picker) SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    return time;
}

std::optional<schedule::TimeField> ScheduleEditor::FocusedField() const {
    const HWND focus = GetFocus();
    if (!focus) return std::nullopt;
    if (focus == minute_.Window()) return schedule::TimeField::Minute;
    if (focus == second_.Window()) return schedule::TimeField::Second;
    if (focus == designator_.Window()) return schedule::TimeField::Designator;
    if (focus == hour_.Window()) return schedule::TimeField::Hour;
    return std::nullopt;
}

void ScheduleEditor::Step(int direction, std::optional<schedule::TimeField> field) {
    // Without a focused field the last stepped field is used again; on a 24-hour clock, which has
    // no designator, a designator step becomes an hour step.
    lastField_ = field.value_or(lastField_);
    if (clock_.twentyFourHour && lastField_ == schedule::TimeField::Designator) lastField_ = schedule::TimeField::Hour;
    const SYSTEMTIME time = schedule::StepTime(PickerTime(timePicker_), lastField_, direction, clock_);
    if (timePicker_) SendMessageW(timePicker_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    ShowTime(time);
}

void ScheduleEditor::OnTimeTyped() {
    if (showing_) return;
    const schedule::TimeFields fields{hour_.Text(), minute_.Text(), second_.Text(), designator_.Text()};
    // Input that does not read as a time leaves the picker as it was.
    const std::optional<SYSTEMTIME> time = schedule::ReadTimeFields(fields, PickerTime(timePicker_), clock_);
    if (time && timePicker_) SendMessageW(timePicker_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&*time));
}

schedule::ScheduleChoice ScheduleEditor::ReadChoice() const {
    // No type selection reads as weekly. A day selection is used only for the type it belongs to;
    // otherwise the remembered week day or month day is used.
    const int type = type_.Selection() < 0 ? schedule::kWeekly : type_.Selection();
    const int selected = day_.Selection();
    const int weekDay = type == schedule::kWeekly && selected >= 0 ? selected : weekDay_;
    const int dayIndex = type == schedule::kMonthly && selected >= 0 ? selected : monthDay_ - 1;
    return schedule::ChoiceOf(type, weekDay, dayIndex, PickerTime(datePicker_), PickerTime(timePicker_));
}

bool ScheduleEditor::Validate() const {
    const schedule::ScheduleChoice choice = ReadChoice();
    // Checks the choice against the current local time; an unacceptable time shows a warning and
    // returns false, so Save writes nothing.
    if (schedule::IsScheduleTimeAcceptable(choice.scheduleType, PickerTime(datePicker_), PickerTime(timePicker_),
                                           Today()))
        return true;
    ShowMessage(kPastTimeMessage, 0, message_flags::kWarning);
    return false;
}

}  // namespace ui
