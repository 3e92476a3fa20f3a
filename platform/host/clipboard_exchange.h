// The session's side of the host's clipboard: it hears of every change to w16's clipboard, reads
// the text and the picture the host asks for, and puts what the host copied on w16's clipboard.
// It reads and writes as a program does, in a task of its own that the session runs at its next
// turn, so the programs see the usual messages (WM_RENDERFORMAT, WM_DESTROYCLIPBOARD, the
// viewers' WM_DRAWCLIPBOARD) and nothing reaches the clipboard while another program has it open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace w16 {
class Session;
}

namespace w16::host {

enum class ClipboardKind : uint8_t { Text, Picture };

struct ClipboardOffer {
    bool text = false;    // CF_TEXT
    bool picture = false; // CF_DIB, CF_BITMAP or CF_METAFILEPICT
    bool empty = true;    // no format at all
    bool any() const { return text || picture; }
};

// What a read found: CF_TEXT's bytes up to its zero, or a packed DIB (CF_DIB as it is; a bitmap
// or a metafile picture drawn at the display's size, at 24 bits). Empty when the clipboard was
// open in another program or no longer held the kind.
struct ClipboardRead {
    uint64_t generation = 0;
    std::optional<std::vector<uint8_t>> bytes;
};

class ClipboardExchange {
public:
    explicit ClipboardExchange(Session& session);
    ~ClipboardExchange();
    ClipboardExchange(const ClipboardExchange&) = delete;
    ClipboardExchange& operator=(const ClipboardExchange&) = delete;

    // Counts the changes to w16's clipboard that programs made; what this exchange put there
    // does not count.
    uint64_t generation() const;
    ClipboardOffer offer() const;

    // Starts a task that reads the kind; nothing when one reads it already.
    void start_reading(ClipboardKind kind);
    // A finished read's result, once.
    std::optional<ClipboardRead> take_read(ClipboardKind kind);

    // Starts a task that empties w16's clipboard and puts the text (CF_TEXT, its zero added)
    // and the packed DIB (CF_DIB) there.
    void start_writing(std::optional<std::string> text, std::optional<std::vector<uint8_t>> dib);
    bool writing() const;
    // The last write reached the clipboard (it was not open in another program).
    bool wrote() const;

    // A task was started and the session has not run it yet.
    bool has_work() const;

private:
    struct State;
    Session& m_session;
    std::shared_ptr<State> m_state;
};

} // namespace w16::host
