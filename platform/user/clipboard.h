// The clipboard: open to one window at a time; the data handed over with SetClipboardData
// belongs to the system from then on (its global blocks change owner to none) and outlives the
// task that made it, until EmptyClipboard frees it. No format is ever made from another.
#pragma once

#include <string>
#include <vector>

#include "kernel/component_set.h"
#include "user/window.h"
#include "user/window_observer.h"

namespace w16::user {

// Told of every change to the clipboard's contents, whoever made it, when the viewers are told:
// the desktop's bridge to the host's clipboard listens. It runs inside the task that made the
// change, so it only takes note.
class ClipboardListener {
public:
    virtual void clipboard_changed() = 0;

protected:
    ~ClipboardListener() = default;
};

class Clipboard final : public Component, public WindowObserver {
public:
    explicit Clipboard(Session& session);
    ~Clipboard() override;

    static Clipboard& of(Session& session);

    bool open(HWND hwnd);
    bool close();
    bool empty();
    HANDLE set(UINT format, HANDLE data);
    HANDLE get(UINT format);
    bool available(UINT format) const;
    int count() const { return static_cast<int>(m_entries.size()); }
    // The format after `format` in the order they were set (0: the first), 0 after the last.
    UINT next_format(UINT format) const;
    std::vector<UINT> formats() const;

    HWND open_window() const { return m_open ? m_open_window : 0; }
    bool is_open() const { return m_open; }
    bool opened_by_caller() const;
    HWND owner() const { return m_owner; }

    HWND set_viewer(HWND hwnd);
    HWND viewer() const { return m_viewer; }
    bool change_chain(HWND remove, HWND next);

    // One listener at most; nullptr removes it.
    void set_listener(ClipboardListener* listener) { m_listener = listener; }

    // Puts a bitmap on the clipboard as the system does (Print Screen): emptied first, whatever
    // window has it open; false when it is open.
    bool system_set(UINT format, HANDLE data);

    void task_ended(Task& task);
    // The owner going renders what it still owes (WM_RENDERALLFORMATS); whatever it left
    // unrendered goes from the clipboard with it.
    void window_destroying(Window& window) override;
    void window_gone(Window& window) override;

private:
    struct Entry {
        UINT format;
        HANDLE data;
    };
    void free_data(const Entry& entry);
    void notify_viewers();
    void notify_listener();
    enum class Notify { Send, Post };
    void drop_unrendered(Notify notify);

    Session& m_session;
    std::vector<Entry> m_entries;
    bool m_open = false;
    HWND m_open_window = 0;
    Task* m_open_task = nullptr;
    HWND m_owner = 0;
    HWND m_viewer = 0;
    bool m_changed = false;
    ClipboardListener* m_listener = nullptr;
};

// Print Screen: the whole screen, or with `active_window` the active window with its frame,
// as CF_BITMAP.
void snapshot_to_clipboard(Session& session, bool active_window);

} // namespace w16::user
