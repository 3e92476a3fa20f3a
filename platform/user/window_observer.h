// What keeps state about windows (timers, queued messages, the clipboard, device contexts, the
// caret) hears of each window as the window manager lets it go, its children before it, when no
// message can reach it any more. Observers register with the window manager for their lifetime;
// the window manager outlives them, being made before any of them.
#pragma once

namespace w16::user {

class Window;

class WindowObserver {
public:
    // DestroyWindow has begun: the window still takes messages (before its WM_DESTROY).
    virtual void window_destroying(Window&) {}
    virtual void window_gone(Window& window) = 0;

protected:
    ~WindowObserver() = default;
};

} // namespace w16::user
