/*
 * The constructor obtains an ITaskbarList3 for the window through COM. When the window is null, or
 * creation or HrInit fails, list_ stays null and every method returns early. The destructor clears
 * the button before it releases the list.
 */
#include "platform/taskbar_progress.h"

#include <shobjidl.h>

namespace platform {

TaskbarProgress::TaskbarProgress(HWND window) : window_(window) {
    ITaskbarList3* list = nullptr;
    if (!window_ || FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                            reinterpret_cast<void**>(&list))))
        return;
    if (FAILED(list->HrInit())) {
        list->Release();
        return;
    }
    list_ = list;
}

TaskbarProgress::~TaskbarProgress() {
    if (!list_) return;
    Clear();
    list_->Release();
}

void TaskbarProgress::SetValue(uint64_t done, uint64_t total) const {
    if (!list_) return;
    (void)list_->SetProgressState(window_, TBPF_NORMAL);
    (void)list_->SetProgressValue(window_, done, total ? total : 1);
}

void TaskbarProgress::SetIndeterminate() const {
    if (list_) (void)list_->SetProgressState(window_, TBPF_INDETERMINATE);
}

void TaskbarProgress::Clear() const {
    if (list_) (void)list_->SetProgressState(window_, TBPF_NOPROGRESS);
}

}  // namespace platform
