#pragma once
// Event bindings of one window or page: control → (event code → handler). The
// first binding of a control attaches the one dispatch callback to it; an
// event without a handler goes on to the callback the control had before.
#include <functional>
#include <map>
#include <memory>

#include "ui/skin/control.h"

namespace ui {

class EventBindings {
public:
    // Handler with the event's two values; returns non-zero when handled.
    using Handler = std::function<int(intptr_t a, intptr_t b)>;

    EventBindings() = default;
    EventBindings(const EventBindings&) = delete;
    EventBindings& operator=(const EventBindings&) = delete;
    ~EventBindings();

    // False when the control is missing.
    bool Bind(skin::Control control, int event, Handler handler);
    bool On(skin::Control control, int event, std::function<void()> action);
    // Takes every binding off its control again.
    void Clear();

private:
    struct Entry {
        std::map<int, Handler> handlers;
        TeskCallback previous = nullptr;
        void* previousContext = nullptr;
    };
    static int __cdecl Dispatch(TeskHandle control, int event, intptr_t a, intptr_t b, void* context);

    std::map<TeskHandle, Entry> entries_;
};

}  // namespace ui
