/*
 * Keeps each window class's count of windows in step with their construction and destruction, and
 * answers where a window stands in the tree by following parent pointers up towards the desktop.
 */
#include "user/window.h"

#include "kernel/session.h"

namespace w16::user {

Window::Window(Session& session, WindowClass& window_class, Task* task)
    : m_session(session), m_class(&window_class), m_task(task) {
    ++m_class->windows;
    // A negative extra size counts as zero; cast to size_t it would ask for a huge allocation.
    m_extra.assign(static_cast<size_t>(std::max(0, window_class.window_extra)), 0);
}

Window::~Window() {
    --m_class->windows;
}

Window& Window::top_level() {
    Window* window = this;
    while (window->m_parent && !window->m_parent->is_desktop())
        window = window->m_parent;
    return *window;
}

// The walk starts at the parent, so a window is not its own descendant.
bool Window::is_descendant_of(const Window& ancestor) const {
    for (const Window* w = m_parent; w; w = w->m_parent)
        if (w == &ancestor)
            return true;
    return false;
}

bool Window::is_visible() const {
    for (const Window* w = this; w && !w->is_desktop(); w = w->m_parent)
        if (!(w->m_style & WS_VISIBLE))
            return false;
    return true;
}

} // namespace w16::user
