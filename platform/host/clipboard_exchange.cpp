/*
 * Reads w16's clipboard for the host and writes the host's data to it, from tasks that the session
 * runs later. A request sets flags in a shared state and starts a task; the task opens the
 * clipboard, does its work, and leaves its result in the same state, where the caller picks it up
 * by polling. Pictures leave here as packed DIBs: a CF_DIB block is copied, while a bitmap or
 * metafile picture is first turned into 24-bit pixels. The state also listens to the clipboard and
 * numbers its changes, so a result can be matched to the contents it was read from.
 */
#include "host/clipboard_exchange.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/program_start.h"
#include "kernel/session.h"
#include "user/clipboard.h"

namespace w16::host {

namespace {

constexpr const char* kTaskName = "HOSTCLIP";
// The largest side of a metafile picture drawn for the host: the display's own limit.
constexpr long kMaxDrawnSide = 4096;

// Gives the slot of a kind in the state's two-element arrays, so text and picture reads run
// independently of each other.
size_t index_of(ClipboardKind kind) {
    return kind == ClipboardKind::Text ? 0 : 1;
}

// Copies a global block out while it is locked, so the result outlives the clipboard's handle.
// With up_to_zero the copy ends before the first zero byte, or at the block's end when it has
// none. A block that cannot be locked gives an empty vector.
std::vector<uint8_t> block_bytes(HANDLE block, bool up_to_zero) {
    std::vector<uint8_t> out;
    DWORD size = GlobalSize(block);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    if (!data)
        return out;
    size_t length = size;
    if (up_to_zero)
        length = static_cast<size_t>(std::find(data, data + size, 0) - data);
    out.assign(data, data + length);
    GlobalUnlock(block);
    return out;
}

// A bitmap's pixels as the display shows them, as a packed DIB of 24 bits.
std::vector<uint8_t> dib_of_bitmap(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Rows of a DIB are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t row_size = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> dib(sizeof(header) + row_size * static_cast<size_t>(height));
    std::memcpy(dib.data(), &header, sizeof(header));
    // GetDIBits returns the number of rows it copied; fewer than the full height empties the
    // result, which callers take as a failure.
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), dib.data() + sizeof(header),
                  reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS) != height)
        dib.clear();
    return dib;
}

std::vector<uint8_t> dib_of_clipboard_bitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (GetObject(bitmap, sizeof(info), &info) != sizeof(info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return {};
    HDC screen = GetDC(0);
    if (!screen)
        return {};
    std::vector<uint8_t> dib = dib_of_bitmap(screen, bitmap, info.bmWidth, info.bmHeight);
    ReleaseDC(0, screen);
    return dib;
}

// The size a metafile picture has on the display: its extents at the display's resolution
// (hundredths of a millimetre for the scaling modes, the mode's own units for the others); a
// picture that names only its shape (negative extents) or nothing takes the display's size, in
// its shape when it has one.
void picture_size(HDC screen, const METAFILEPICT& picture, long& width, long& height) {
    long display_width = GetDeviceCaps(screen, HORZRES);
    long display_height = GetDeviceCaps(screen, VERTRES);
    width = height = 0;
    if (picture.mm == MM_ISOTROPIC || picture.mm == MM_ANISOTROPIC) {
        if (picture.xExt > 0 && picture.yExt > 0) {
            // The division by 2540 turns hundredths of a millimetre into inches: an extent of 5080
            // at 96 pixels per inch gives 192 pixels.
            width = long{picture.xExt} * GetDeviceCaps(screen, LOGPIXELSX) / 2540;
            height = long{picture.yExt} * GetDeviceCaps(screen, LOGPIXELSY) / 2540;
        } else if (picture.xExt < 0 && picture.yExt < 0) {
            long x = -long{picture.xExt}, y = -long{picture.yExt};
            width = display_width;
            // The width is filled first and the height follows the shape; if that is too tall, the
            // height is filled instead. A square shape on a 640 by 480 display first gives 640 by
            // 640, then 480 by 480.
            height = display_width * y / x;
            if (height > display_height) {
                height = display_height;
                width = display_height * x / y;
            }
        }
    } else {
        // The mapping mode is changed only to convert the extents, and is restored so the rest of
        // the work sees the screen context as it was.
        short saved = SaveDC(screen);
        SetMapMode(screen, picture.mm);
        POINT extent{picture.xExt, picture.yExt};
        LPtoDP(screen, &extent, 1);
        RestoreDC(screen, saved);
        width = extent.x < 0 ? -long{extent.x} : extent.x;
        height = extent.y < 0 ? -long{extent.y} : extent.y;
    }
    // Catches zero extents, extents of mixed sign, and sizes that the divisions above rounded down
    // to nothing.
    if (width <= 0 || height <= 0) {
        width = display_width;
        height = display_height;
    }
    long largest = std::max(width, height);
    if (largest > kMaxDrawnSide) {
        // Both sides shrink by the same ratio, and neither falls below one pixel: 8192 by 1
        // becomes 4096 by 1, not 4096 by 0.
        width = std::max(1L, width * kMaxDrawnSide / largest);
        height = std::max(1L, height * kMaxDrawnSide / largest);
    }
}

// A metafile picture drawn on white in a bitmap of the display's format, as the Clipboard
// Viewer shows it, as a packed DIB of 24 bits.
std::vector<uint8_t> dib_of_metafile_picture(HANDLE block) {
    METAFILEPICT picture{};
    if (GlobalSize(block) < sizeof(picture))
        return {};
    const void* data = GlobalLock(block);
    if (!data)
        return {};
    std::memcpy(&picture, data, sizeof(picture));
    GlobalUnlock(block);
    HDC screen = GetDC(0);
    if (!screen)
        return {};
    long width = 0, height = 0;
    picture_size(screen, picture, width, height);
    std::vector<uint8_t> dib;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, static_cast<short>(width),
                                                     static_cast<short>(height))
                            : 0;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The white is laid down while the context still counts in pixels; after the mapping mode
        // is set, the same numbers could cover another area.
        PatBlt(memory, 0, 0, static_cast<short>(width), static_cast<short>(height), WHITENESS);
        short saved = SaveDC(memory);
        SetMapMode(memory, picture.mm);
        if (picture.mm == MM_ISOTROPIC || picture.mm == MM_ANISOTROPIC)
            SetViewportExt(memory, static_cast<short>(width), static_cast<short>(height));
        PlayMetaFile(memory, picture.hMF);
        RestoreDC(memory, saved);
        // The bitmap has to leave the memory context before GetDIBits reads it and before it is
        // deleted.
        SelectObject(memory, old);
        dib = dib_of_bitmap(screen, bitmap, static_cast<int>(width), static_cast<int>(height));
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    ReleaseDC(0, screen);
    return dib;
}

// Makes a movable block with the data followed by the given number of zero bytes: 1 for text,
// which needs its terminator, and 0 for a DIB. Returns 0 when the allocation fails.
HGLOBAL block_of(const void* data, size_t size, size_t zeros) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(size + zeros));
    if (!block)
        return 0;
    auto* out = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(out, data, size);
    std::memset(out + size, 0, zeros);
    GlobalUnlock(block);
    return block;
}

} // namespace

// What the exchange and its tasks share. Each task holds a reference, so the state lives until the
// last of them has ended, even after the exchange is gone.
struct ClipboardExchange::State final : user::ClipboardListener {
    uint64_t generation = 0;
    bool writing_now = false; // inside this exchange's own CloseClipboard
    int tasks_waiting = 0;    // started, not yet run
    bool reading[2] = {};
    std::optional<ClipboardRead> read[2];
    bool writing = false;
    bool wrote = false;

    void clipboard_changed() override {
        if (!writing_now)
            ++generation;
    }

    // Tries the picture formats from the cheapest to the dearest: a DIB is copied, a bitmap is
    // converted, and a metafile has to be played. The bytes are copied before the clipboard is
    // closed, since its handles are not ours to use afterwards.
    std::optional<std::vector<uint8_t>> read_now(ClipboardKind kind) {
        if (!OpenClipboard(0))
            return std::nullopt;
        std::optional<std::vector<uint8_t>> bytes;
        if (kind == ClipboardKind::Text) {
            if (HANDLE text = GetClipboardData(CF_TEXT))
                bytes = block_bytes(text, true);
        } else if (HANDLE dib = GetClipboardData(CF_DIB)) {
            bytes = block_bytes(dib, false);
        } else if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) {
            bytes = dib_of_clipboard_bitmap(bitmap);
        } else if (HANDLE picture = GetClipboardData(CF_METAFILEPICT)) {
            bytes = dib_of_metafile_picture(picture);
        }
        CloseClipboard();
        // A failed conversion comes back as an empty vector and becomes no result at all. Empty
        // text stays, because an empty string is a valid answer.
        if (bytes && bytes->empty() && kind == ClipboardKind::Picture)
            bytes.reset();
        return bytes;
    }

    void write_now(const std::optional<std::string>& text,
                   const std::optional<std::vector<uint8_t>>& dib) {
        // Cleared first, so a refused open does not leave the previous write's success standing.
        wrote = false;
        if (!OpenClipboard(0))
            return;
        wrote = true;
        EmptyClipboard();
        if (text)
            if (HGLOBAL block = block_of(text->data(), text->size(), 1))
                SetClipboardData(CF_TEXT, block);
        if (dib)
            if (HGLOBAL block = block_of(dib->data(), dib->size(), 0))
                SetClipboardData(CF_DIB, block);
        writing_now = true;
        CloseClipboard();
        writing_now = false;
    }
};

ClipboardExchange::ClipboardExchange(Session& session)
    : m_session(session), m_state(std::make_shared<State>()) {
    // The clipboard gets a plain pointer to the state, so the destructor must take it back: a task
    // may keep the state alive, but nothing else would.
    user::Clipboard::of(session).set_listener(m_state.get());
}

ClipboardExchange::~ClipboardExchange() {
    user::Clipboard::of(m_session).set_listener(nullptr);
}

uint64_t ClipboardExchange::generation() const {
    return m_state->generation;
}

ClipboardOffer ClipboardExchange::offer() const {
    ClipboardOffer offer;
    for (UINT format : user::Clipboard::of(m_session).formats()) {
        // The first format found, of whatever kind, clears this, so a clipboard with only formats
        // unknown here is neither empty nor an offer of text or picture.
        offer.empty = false;
        offer.text = offer.text || format == CF_TEXT;
        offer.picture =
            offer.picture || format == CF_DIB || format == CF_BITMAP || format == CF_METAFILEPICT;
    }
    return offer;
}

void ClipboardExchange::start_reading(ClipboardKind kind) {
    size_t i = index_of(kind);
    if (m_state->reading[i])
        return;
    m_state->reading[i] = true;
    ++m_state->tasks_waiting;
    // The task holds the state, not the exchange: a desktop that closes first leaves it nothing
    // dangling to write to.
    start_inline_task(m_session, kTaskName, [state = m_state, kind, i](uint16_t) {
        --state->tasks_waiting;
        // Taken before the read: if the clipboard changes while the task runs, the result carries
        // the older number and can be told apart from the current contents.
        uint64_t generation = state->generation;
        std::optional<std::vector<uint8_t>> bytes = state->read_now(kind);
        state->read[i] = ClipboardRead{generation, std::move(bytes)};
        state->reading[i] = false;
        return 0;
    });
}

std::optional<ClipboardRead> ClipboardExchange::take_read(ClipboardKind kind) {
    // Taking the result empties the slot, so a second call gives nothing until another read ends.
    return std::exchange(m_state->read[index_of(kind)], std::nullopt);
}

void ClipboardExchange::start_writing(std::optional<std::string> text,
                                      std::optional<std::vector<uint8_t>> dib) {
    // Set here and not in the task, so writing() is true from the request until the task has
    // finished; wrote() tells of this write only after that.
    m_state->writing = true;
    ++m_state->tasks_waiting;
    start_inline_task(m_session, kTaskName,
                      [state = m_state, text = std::move(text), dib = std::move(dib)](uint16_t) {
                          --state->tasks_waiting;
                          state->write_now(text, dib);
                          state->writing = false;
                          return 0;
                      });
}

bool ClipboardExchange::writing() const {
    return m_state->writing;
}

bool ClipboardExchange::wrote() const {
    return m_state->wrote;
}

bool ClipboardExchange::has_work() const {
    return m_state->tasks_waiting > 0;
}

} // namespace w16::host
