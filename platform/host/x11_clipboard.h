// The host's clipboard while the desktop runs: the X11 selection CLIPBOARD, on a connection of
// its own to the display the desktop window shows on, so that w16's clipboard and the host's are
// one for the user.
//
// When a program changes w16's clipboard, the bridge takes the selection and offers what the
// host can use: text (UTF8_STRING, text/plain;charset=utf-8, STRING, TEXT) for CF_TEXT, and
// image/png for CF_DIB, CF_BITMAP or CF_METAFILEPICT. Nothing is converted until a host program
// asks; the answer is then read from w16's clipboard as a program would read it. When the
// desktop window gains the focus and another host program holds the selection, the bridge fetches
// its text and its picture (PNG, or BMP) and puts them on w16's clipboard as CF_TEXT and CF_DIB.
//
// Everything runs in poll(), on the thread that runs the session, and never waits for another
// program: large transfers go in pieces (INCR) as the other side takes them, and an owner or a
// requestor that stops answering is given up after the timeout.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace w16 {
class Session;
}

namespace w16::host {

// Where a window shows on X11: the display's name and the window's id.
struct X11WindowId {
    std::string display_name;
    unsigned long window = 0;
};

struct X11ClipboardOptions {
    // How long an answer, or the next piece of a transfer, is waited for.
    std::chrono::milliseconds timeout{2000};
    // Transfers larger than this go in pieces of this size (at most the display's request size).
    size_t piece_bytes = 256 * 1024;
};

class X11Clipboard {
public:
    // The bridge on the display `display_name` ("" for $DISPLAY), watching `focus_window` (the
    // desktop window's X id; 0 watches none). Nothing, with `error` saying why, when the display
    // cannot be opened.
    static std::unique_ptr<X11Clipboard> open(Session& session, const std::string& display_name,
                                              unsigned long focus_window,
                                              const X11ClipboardOptions& options,
                                              std::string& error);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Answers the host's requests, carries transfers on, gives up what timed out, and acts on
    // the changes of w16's clipboard and the desktop window's focus.
    void poll();
    // A transfer or an answer is under way: poll again soon.
    bool busy() const;
    // The bridge started a task that the session has to run before the next poll can go on.
    bool has_session_work() const;
    // A fetch of the host's clipboard is under way.
    bool fetching() const;
    // The bridge holds the selection for w16's clipboard.
    bool owns_selection() const;

private:
    struct Impl;
    explicit X11Clipboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace w16::host
