/*
 * Holds the session's window classes in registration order and finds them by name and instance or
 * by atom. register_class() checks a WNDCLASS, copies it into a WindowClass and gives it the next
 * atom. Each class has its own allocation, so pointers handed out stay good while the list grows,
 * until unregister_class() or task_ended() removes that class. Neither removes a class that still
 * has windows.
 */
#include "user/class_registry.h"

#include "gdi/gdi_object.h"
#include "kernel/ansi_text.h"
#include "kernel/session.h"

namespace w16::user {

Result<ATOM> ClassRegistry::register_class(const WNDCLASS& wc, Task* task, bool system) {
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0)
        return Error{ErrorCode::InvalidArgument};
    std::string name;
    // A class named by a number is kept under its decimal text: 32770 becomes "#32770", and that
    // is the name find_class() has to be given.
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        name = "#";
        name += std::to_string(reinterpret_cast<uintptr_t>(wc.lpszClassName));
    } else
        name = wc.lpszClassName;
    if (name.empty() || name.size() > 255)
        return Error{ErrorCode::InvalidArgument};
    // The name is taken if the same instance has it, or if the existing class is a system or
    // CS_GLOBALCLASS one. Private classes of two instances may share a name.
    for (const auto& existing : m_classes)
        if (ansi::equal_ignoring_case(existing->name, name) &&
            (existing->instance == wc.hInstance || existing->system ||
             (existing->style & CS_GLOBALCLASS)))
            return Error{ErrorCode::AlreadyExists};
    auto made = std::make_unique<WindowClass>();
    made->atom = m_next_atom++;
    made->name = name;
    made->style = wc.style;
    made->proc = wc.lpfnWndProc;
    made->instance = wc.hInstance;
    made->icon = wc.hIcon;
    made->cursor = wc.hCursor;
    made->background = wc.hbrBackground;
    // Small values name a system colour (COLOR_xxx + 1) unless they are a live brush.
    made->background_is_color = wc.hbrBackground >= 1 &&
                                wc.hbrBackground <= COLOR_BTNHIGHLIGHT + 1 &&
                                !m_session.handles().find_as<gdi::BrushObject>(wc.hbrBackground);
    if (wc.lpszMenuName) {
        if (IS_INTRESOURCE(wc.lpszMenuName))
            made->menu_ordinal =
                static_cast<uint16_t>(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
        else
            made->menu_name = wc.lpszMenuName;
    }
    made->class_extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    made->window_extra = wc.cbWndExtra;
    made->task = task;
    made->system = system;
    // Read before the move below, which leaves `made` null.
    ATOM atom = made->atom;
    m_classes.push_back(std::move(made));
    return atom;
}

bool ClassRegistry::unregister_class(const std::string& name, HINSTANCE instance) {
    for (auto it = m_classes.begin(); it != m_classes.end(); ++it) {
        WindowClass& wc = **it;
        // System classes are never removed here, and the instance must match even for a
        // CS_GLOBALCLASS class.
        if (wc.system || !ansi::equal_ignoring_case(wc.name, name) || wc.instance != instance)
            continue;
        if (wc.windows > 0)
            return false;
        m_classes.erase(it);
        return true;
    }
    return false;
}

// A class of the caller's own instance ends the search at once, wherever it stands in the list. A
// system class is only remembered, and is the answer when nothing else of that name was found. An
// instance of 0 matches no class as its own.
WindowClass* ClassRegistry::find_class(const std::string& name, HINSTANCE instance) {
    WindowClass* global = nullptr;
    WindowClass* system = nullptr;
    for (const auto& wc : m_classes) {
        if (!ansi::equal_ignoring_case(wc->name, name) || wc->windows < 0)
            continue;
        if (wc->system)
            system = wc.get();
        else if (wc->instance == instance && instance != 0)
            return wc.get();
        else if (!global && ((wc->style & CS_GLOBALCLASS) || instance == 0))
            global = wc.get();
        else if (!global)
            global = wc.get();
    }
    return global ? global : system;
}

WindowClass* ClassRegistry::find_class_by_atom(ATOM atom) {
    for (const auto& wc : m_classes)
        if (wc->atom == atom)
            return wc.get();
    return nullptr;
}

std::vector<WindowClass*> ClassRegistry::classes() const {
    std::vector<WindowClass*> out;
    for (const auto& wc : m_classes)
        out.push_back(wc.get());
    return out;
}

void ClassRegistry::task_ended(Task& task) {
    std::erase_if(m_classes, [&](const std::unique_ptr<WindowClass>& wc) {
        return wc->task == &task && wc->windows == 0;
    });
    // What is left of the task's classes still has windows; the pointer is cleared so that it does
    // not outlive the Task.
    for (auto& wc : m_classes)
        if (wc->task == &task)
            wc->task = nullptr;
}

} // namespace w16::user
