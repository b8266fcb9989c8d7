#pragma once
// The one dialog for every message, warning, error and yes/no question: a
// text, a title and a flag word that decides which buttons and pictures of
// "CheckGeneralDialog.aui" are shown and which buttons end the dialog.
#include <cstdint>
#include <string>

#include "ui/skin_dialog.h"

namespace ui {

namespace message_flags {
inline constexpr uint32_t kOk = 0x1;
inline constexpr uint32_t kYes = 0x2;
inline constexpr uint32_t kNo = 0x4;
inline constexpr uint32_t kCancel = 0x8;
inline constexpr uint32_t kErrorPicture = 0x10;
inline constexpr uint32_t kQuestionPicture = 0x20;
inline constexpr uint32_t kWarningPicture = 0x40;
inline constexpr uint32_t kInformationPicture = 0x80;
inline constexpr uint32_t kTitle = 0x1000;
inline constexpr uint32_t kDrag = 0x2000;
inline constexpr uint32_t kClose = 0x4000;
inline constexpr uint32_t kViewReport = 0x8000;
inline constexpr uint32_t kShowMeCheck = 0x10000;
// The words in use.
inline constexpr uint32_t kError = 0x3011;
inline constexpr uint32_t kErrorWithClose = 0x7011;
inline constexpr uint32_t kWarning = 0x3041;
inline constexpr uint32_t kInformation = 0x7081;
inline constexpr uint32_t kInformationWithReport = 0xB081;
inline constexpr uint32_t kQuestion = 0x3026;
}  // namespace message_flags

inline constexpr wchar_t kMessageDialogLayout[] = L"CheckGeneralDialog.aui";

class MessageDialog : public SkinDialog {
public:
    MessageDialog(std::wstring text, std::wstring title, uint32_t flags);
    // Builds the window over `owner` (the main window when null).
    bool Create(HWND owner = nullptr);
    [[nodiscard]] uint32_t flags() const { return flags_; }

protected:
    bool OnCreated() override;

private:
    void ApplyFlags();
    void ArrangeButtons();
    void CentreShortText();

    std::wstring text_;
    std::wstring title_;
    uint32_t flags_;
};

// Text and title by string number (title 0 or 312: the window name); flags 0
// mean an error message. Returns the dialog's result. The dialog stands over
// `owner`, the main window when null.
int ShowMessage(int textNumber, int titleNumber, uint32_t flags, HWND owner = nullptr);
// A ready text with the window name as title.
int ShowMessageText(const std::wstring& text, uint32_t flags, HWND owner = nullptr);
void ShowInformation(const std::wstring& text);
void ShowInformationNumber(int textNumber);

}  // namespace ui
