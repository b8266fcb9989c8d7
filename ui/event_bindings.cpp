/*
 * Bind hooks Dispatch onto a control only once and records the callback it had; Clear, also run by
 * the destructor, puts each recorded callback back, so no control keeps calling into freed
 * bindings.
 */
#include "ui/event_bindings.h"

namespace ui {

EventBindings::~EventBindings() {
    Clear();
}

bool EventBindings::Bind(skin::Control control, int event, Handler handler) {
    if (!control) return false;
    // A later binding on the same control keeps the callback saved the first time; binding the
    // same event twice replaces its handler.
    auto [entry, added] = entries_.try_emplace(control.handle());
    if (added) {
        entry->second.previous = control.Callback(&entry->second.previousContext);
        control.AttachCallback(&EventBindings::Dispatch, this);
    }
    entry->second.handlers[event] = std::move(handler);
    return true;
}

bool EventBindings::On(skin::Control control, int event, std::function<void()> action) {
    return Bind(control, event, [action = std::move(action)](intptr_t, intptr_t) {
        action();
        // Every On handler returns 1, so its event never reaches the earlier callback.
        return 1;
    });
}

void EventBindings::Clear() {
    for (auto& [handle, entry] : entries_) skin::Control(handle).AttachCallback(entry.previous, entry.previousContext);
    entries_.clear();
}

int __cdecl EventBindings::Dispatch(TeskHandle control, int event, intptr_t a, intptr_t b, void* context) {
    auto* self = static_cast<EventBindings*>(context);
    auto entry = self->entries_.find(control);
    // An unknown control, or an event with neither a handler nor an earlier callback, returns 0,
    // meaning unhandled.
    if (entry == self->entries_.end()) return 0;
    auto handler = entry->second.handlers.find(event);
    if (handler != entry->second.handlers.end()) {
        // A copy: the handler may rebind or close the window that owns the map.
        const Handler run = handler->second;
        return run(a, b);
    }
    if (entry->second.previous) return entry->second.previous(control, event, a, b, entry->second.previousContext);
    return 0;
}

}  // namespace ui
