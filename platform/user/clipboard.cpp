/*
 * Holds the session's clipboard: a list of formats with a handle each, where a handle of 0 means
 * that the owner window has yet to render the data. A program calls open(), empty(), set() and
 * close() in that order; empty() makes the opening window the owner, and close() tells the viewer
 * if anything changed. get() asks the owner for missing data by message. The clipboard frees the
 * handles it holds when they are replaced or emptied. Messages can run program code that calls
 * back in, so close() settles its state before sending and get() searches the list again
 * afterwards.
 */
#include "user/clipboard.h"

#include <algorithm>
#include <cstring>

#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/messenger.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"
#include "w16/api_metafile.h"

namespace w16::user {

namespace {

// Handles of these formats are freed with DeleteObject() and are not looked up in the global heap.
bool is_gdi_format(UINT format) {
    return format == CF_BITMAP || format == CF_DSPBITMAP || format == CF_PALETTE ||
           (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

bool is_metafile_format(UINT format) {
    return format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT;
}

} // namespace

Clipboard::Clipboard(Session& session) : m_session(session) {
    WindowManager::of(session).add_observer(*this);
}

Clipboard::~Clipboard() {
    // Blocks and objects are the session's to free at its end; nothing is sent any more.
    WindowManager::of(m_session).remove_observer(*this);
}

Clipboard& Clipboard::of(Session& session) {
    // The window manager is fetched first, so it is there before the clipboard's constructor
    // registers with it.
    WindowManager::of(session);
    return session.component<Clipboard>();
}

// The right to use the open clipboard belongs to the task, not to the window it named. With no
// task recorded, any caller passes.
bool Clipboard::opened_by_caller() const {
    return m_open && (m_open_task == Task::current() || !m_open_task);
}

bool Clipboard::open(HWND hwnd) {
    if (hwnd && !find_window(m_session, hwnd))
        return false;
    // A second open() fails even for the task that already has it open.
    if (m_open)
        return false;
    m_open = true;
    m_open_window = hwnd;
    m_open_task = Task::current();
    m_changed = false;
    return true;
}

bool Clipboard::close() {
    if (!m_open || !opened_by_caller())
        return false;
    m_open = false;
    m_open_window = 0;
    m_open_task = nullptr;
    // The clipboard is closed by now, so a viewer can open it while it handles WM_DRAWCLIPBOARD.
    if (m_changed) {
        m_changed = false;
        notify_viewers();
    }
    return true;
}

void Clipboard::notify_listener() {
    if (m_listener)
        m_listener->clipboard_changed();
}

void Clipboard::notify_viewers() {
    notify_listener();
    // Only the first viewer is told; passing the message on down the chain is up to the viewers.
    if (Window* viewer = find_window(m_session, m_viewer))
        send_message(*viewer, WM_DRAWCLIPBOARD, 0, 0);
}

void Clipboard::free_data(const Entry& entry) {
    // A format that was never rendered has nothing to free.
    if (!entry.data)
        return;
    if (is_gdi_format(entry.format)) {
        DeleteObject(entry.data);
        return;
    }
    GlobalHeap& heap = m_session.component<GlobalHeap>();
    if (is_metafile_format(entry.format)) {
        // A METAFILEPICT: mm, xExt, yExt, then the metafile's handle.
        if (GlobalBlock* block = heap.find(entry.data);
            block && !block->discarded() && block->size() >= 8) {
            // The three 16-bit fields fill bytes 0 to 5, so the handle is the word at offset 6 and
            // the block needs at least 8 bytes. The metafile is deleted before the block, since
            // its handle is read from there.
            WORD metafile = 0;
            std::memcpy(&metafile, block->data() + 6, sizeof(metafile));
            if (metafile)
                DeleteMetaFile(metafile);
        }
    }
    (void)heap.free(entry.data, LockedBlocks::Free);
}

bool Clipboard::empty() {
    if (!m_open || !opened_by_caller())
        return false;
    HWND previous_owner = m_owner;
    // The previous owner hears of it while its data is still there, unless it is the very window
    // that is emptying the clipboard.
    if (previous_owner && previous_owner != m_open_window)
        if (Window* w = find_window(m_session, previous_owner))
            send_message(*w, WM_DESTROYCLIPBOARD, 0, 0);
    for (const Entry& entry : m_entries)
        free_data(entry);
    m_entries.clear();
    // This window will be asked for formats set with a handle of 0. If open() was given no window,
    // the owner is 0 and there is nobody to ask.
    m_owner = m_open_window;
    m_changed = true;
    return true;
}

HANDLE Clipboard::set(UINT format, HANDLE data) {
    // Format 0 cannot be stored: next_format() uses it for both the start and the end of the list.
    if (!m_open || !opened_by_caller() || format == 0)
        return 0;
    GlobalHeap& heap = m_session.component<GlobalHeap>();
    if (data && !is_gdi_format(format)) {
        // The data is the system's from now on, beyond the task that made it.
        if (!heap.find(data))
            return 0;
        heap.set_owner(data, nullptr);
    }
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.format == format; });
    // Setting a format again keeps its place in the list. The old data is freed unless the same
    // handle came back, which would otherwise be kept after being freed.
    if (it != m_entries.end()) {
        if (it->data != data)
            free_data(*it);
        it->data = data;
    } else {
        m_entries.push_back({format, data});
    }
    m_changed = true;
    // A delayed format answers 0 as well, so the result alone does not tell it from a refusal.
    return data ? data : static_cast<HANDLE>(0);
}

// Replaces the whole contents on behalf of the system, leaving no owner window. It takes over
// `data` only when it answers true; after false the caller still has to free it.
bool Clipboard::system_set(UINT format, HANDLE data) {
    if (m_open)
        return false;
    // Held open while the old owner is told, so an open() from its message handler fails.
    m_open = true;
    m_open_window = 0;
    m_open_task = nullptr;
    HWND previous_owner = m_owner;
    if (Window* w = find_window(m_session, previous_owner))
        send_message(*w, WM_DESTROYCLIPBOARD, 0, 0);
    for (const Entry& entry : m_entries)
        free_data(entry);
    m_entries.clear();
    m_owner = 0;
    m_entries.push_back({format, data});
    m_open = false;
    notify_viewers();
    return true;
}

HANDLE Clipboard::get(UINT format) {
    if (!m_open || !opened_by_caller())
        return 0;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.format == format; });
    if (it == m_entries.end())
        return 0;
    if (!it->data) {
        // Delayed rendering: the owner makes the data now.
        if (Window* owner = find_window(m_session, m_owner)) {
            bool was_open = m_open;
            Task* opener = m_open_task;
            HWND opener_window = m_open_window;
            m_open = false;
            send_message(*owner, WM_RENDERFORMAT, static_cast<WPARAM>(format), 0);
            m_open = was_open;
            m_open_task = opener;
            m_open_window = opener_window;
        }
        // The owner's handler may have changed the list, so the old iterator cannot be used again.
        // The handle found can still be 0 if the owner rendered nothing.
        it = std::find_if(m_entries.begin(), m_entries.end(),
                          [&](const Entry& e) { return e.format == format; });
        if (it == m_entries.end())
            return 0;
    }
    return it->data;
}

// Formats still to be rendered count as available, and the clipboard need not be open.
bool Clipboard::available(UINT format) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.format == format; });
}

UINT Clipboard::next_format(UINT format) const {
    if (format == 0)
        return m_entries.empty() ? 0 : m_entries.front().format;
    // With CF_TEXT (1) and CF_BITMAP (2) in the list, 0 gives 1, 1 gives 2 and 2 gives 0. A format
    // that is not in the list also gives 0. Writing the bound as i + 1 keeps an empty list from
    // wrapping below zero.
    for (size_t i = 0; i + 1 < m_entries.size(); ++i)
        if (m_entries[i].format == format)
            return m_entries[i + 1].format;
    return 0;
}

std::vector<UINT> Clipboard::formats() const {
    std::vector<UINT> out;
    for (const Entry& e : m_entries)
        out.push_back(e.format);
    return out;
}

HWND Clipboard::set_viewer(HWND hwnd) {
    HWND previous = m_viewer;
    m_viewer = hwnd;
    // The new viewer gets the present contents at once, before this call returns the previous
    // viewer it has to pass messages on to.
    if (Window* w = find_window(m_session, hwnd))
        send_message(*w, WM_DRAWCLIPBOARD, 0, 0);
    return find_window(m_session, previous) ? previous : 0;
}

bool Clipboard::change_chain(HWND remove, HWND next) {
    // Only the head of the chain is known here. Removing it makes `next` the head; for any other
    // window the head is sent WM_CHANGECBCHAIN, and the viewers relink among themselves.
    if (m_viewer == remove) {
        m_viewer = next;
        return true;
    }
    if (Window* w = find_window(m_session, m_viewer))
        return send_message(*w, WM_CHANGECBCHAIN, remove, static_cast<LPARAM>(next)) != 0;
    return false;
}

void Clipboard::task_ended(Task& task) {
    // Closes the clipboard for a task that ended with it open, as nobody else could: close()
    // refuses other tasks.
    if (m_open && m_open_task == &task) {
        m_open = false;
        m_open_window = 0;
        m_open_task = nullptr;
        if (m_changed) {
            m_changed = false;
            notify_viewers();
        }
    }
}

void Clipboard::window_destroying(Window& window) {
    if (window.hwnd() != m_owner)
        return;
    bool owes =
        std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.data; });
    // The window can still answer messages here, so it gets a last chance to render what it owes.
    // Whatever it leaves at 0 is dropped next, since no one could supply it later.
    if (owes)
        send_message(window, WM_RENDERALLFORMATS, 0, 0);
    drop_unrendered(Notify::Send);
    m_owner = 0;
}

void Clipboard::drop_unrendered(Notify notify) {
    size_t before = m_entries.size();
    std::erase_if(m_entries, [](const Entry& e) { return !e.data; });
    // Nobody is told when nothing was dropped, or while the clipboard is open.
    if (m_entries.size() == before || m_open)
        return;
    if (notify == Notify::Send) {
        notify_viewers();
        return;
    }
    notify_listener();
    if (Window* viewer = find_window(m_session, m_viewer))
        post_message(*viewer, WM_DRAWCLIPBOARD, 0, 0);
}

void Clipboard::window_gone(Window& window) {
    HWND hwnd = window.hwnd();
    // An owner that went without DestroyWindow (its task ended) rendered nothing more; the
    // viewer hears of it later, as nothing can wait for it now.
    if (m_owner == hwnd)
        drop_unrendered(Notify::Post);
    // The clipboard stays open for its task; only the window is forgotten.
    if (m_open_window == hwnd && m_open)
        m_open_window = 0;
    if (m_owner == hwnd)
        m_owner = 0;
    if (m_viewer == hwnd)
        m_viewer = 0;
}

void snapshot_to_clipboard(Session& session, bool active_window) {
    WindowManager& manager = WindowManager::of(session);
    Rect area = manager.screen_rect();
    if (active_window) {
        Window* active = manager.active_window();
        if (!active)
            return;
        // The part off the screen is cut away: a window from (-4, -4) to (644, 484) on a 640 by
        // 480 screen gives (0, 0) to (640, 480).
        area = active->window_rect().intersected(area);
        if (area.empty())
            return;
    }
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!screen)
        return;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, static_cast<short>(area.width()),
                                                     static_cast<short>(area.height()))
                            : 0;
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, static_cast<short>(area.width()),
                        static_cast<short>(area.height()), screen, static_cast<short>(area.left),
                        static_cast<short>(area.top), 0x00CC0020 /* SRCCOPY */) != 0;
        // The bitmap is taken out of the memory context before that is deleted and before the
        // clipboard gets it.
        SelectObject(memory, old);
    }
    if (memory)
        DeleteDC(memory);
    DeleteDC(screen);
    if (!bitmap)
        return;
    // The clipboard owns the bitmap once system_set() succeeds. If the copy failed or a program
    // has the clipboard open, it is still ours and is deleted here.
    if (!copied || !Clipboard::of(session).system_set(CF_BITMAP, bitmap))
        DeleteObject(bitmap);
}

} // namespace w16::user
