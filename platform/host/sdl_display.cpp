/*
 * Shows the session's screen in an SDL window and turns SDL's events into host events. The order
 * of use is fixed: opening starts SDL and checks its video driver, create_window then makes
 * window, renderer and texture, and only after that can frames be presented. A frame goes from the
 * caller's RGB bytes into one streaming texture of the session's size, which the renderer scales
 * to the window. The mouse cursor takes a separate path, as a host cursor that never touches the
 * frame. The destructor releases whatever was made and shuts SDL down.
 */
#include "host/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace w16::host {

namespace {

// Owns SDL as a whole as well as its window, since its destructor calls SDL_Quit; two of these at
// once would shut SDL down under each other. The constructor is private, so an object exists only
// after SDL_Init succeeded in open.
class SdlDisplay final : public DesktopWindow {
public:
    static std::unique_ptr<SdlDisplay> open(std::string& error);
    bool create_window(int width, int height, std::string& error) override;
    std::optional<X11WindowId> x11_window() const override;
    ~SdlDisplay() override;

    void present(const std::vector<uint8_t>& rgb, int width, int height) override;
    void set_cursor(const HostCursor& cursor) override;
    std::optional<HostEvent> poll(int timeout_ms) override;

private:
    SdlDisplay() = default;

    // Each handle is null until it is made, which lets the destructor clean up after a
    // create_window that stopped halfway or was never called.
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    SDL_Cursor* m_cursor = nullptr;
    SDL_Surface* m_cursor_surface = nullptr;
    // The shape last handed to SDL with success; set_cursor compares against it to skip work.
    HostCursor m_cursor_shape;
    // The size of the session's screen, not of the window, which is larger by the scale and can be
    // resized.
    int m_width = 0;
    int m_height = 0;
};

struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t vk;
};

// The keys that follow no run of consecutive codes; virtual_key_of_scancode computes the others.
// Several scan codes may share one virtual key: left and right Shift both give 0x10, and Enter on
// the keypad gives 0x0D like Return.
const ScancodeKey kKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},       {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},        {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},       {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_SEMICOLON, 0xBA},    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_GRAVE, 0xC0},        {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},       {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_CAPSLOCK, 0x14},     {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SYSREQ, 0x2C},       {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},        {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},         {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},       {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},     {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},         {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},           {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},     {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},     {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_LCTRL, 0x11},        {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},       {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},         {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_APPLICATION, 0x5D},
};

// The virtual-key code of an SDL scan code on a US keyboard, 0 for a key the platform does not
// know.
uint8_t virtual_key_of_scancode(int scancode) {
    // SDL numbers letters, digits 1 to 9, function keys and keypad digits in unbroken runs, so an
    // offset is enough: F5 is 4 past F1 and gives 0x74. Zero follows 9 in SDL's order but precedes
    // 1 in the virtual keys, so both zeros are handled apart.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint8_t>('A' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint8_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<uint8_t>(0x70 + (scancode - SDL_SCANCODE_F1));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<uint8_t>(0x61 + (scancode - SDL_SCANCODE_KP_1));
    if (scancode == SDL_SCANCODE_KP_0)
        return 0x60;
    for (const ScancodeKey& key : kKeys)
        if (key.scancode == scancode)
            return key.vk;
    return 0;
}

} // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::open(std::string& error) {
    // Closing the window asks the session to end, which programs may refuse: it must not quit
    // SDL by itself. SIGINT and SIGTERM still do.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Frames are drawn in memory by the software renderer; the window system's own framebuffer
    // shows them without a GL texture beneath (on a host without a GPU that is a second software
    // renderer, and twice the cost of each frame). The environment may still ask otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // No SdlDisplay exists yet when this fails, so SDL_Quit is not called for it.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // From here on the object answers for SDL: each return below that does not hand it on destroys
    // it, and so quits SDL.
    std::unique_ptr<SdlDisplay> display(new SdlDisplay());
    // These drivers show nothing: a desktop on them would run unseen until killed.
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* unseen : {"dummy", "offscreen", "evdev"})
        if (driver && SDL_strcmp(driver, unseen) == 0) {
            // Copied into a string of its own while SDL still runs, because the return destroys
            // `display` and shuts down the video driver that `driver` was read from.
            error =
                std::string("SDL has only its '") + driver + "' video driver, which shows nothing";
            return nullptr;
        }
    return display;
}

bool SdlDisplay::create_window(int width, int height, std::string& error) {
    m_width = width;
    m_height = height;
    // The largest whole scale that fits the host screen, at least 1.
    int scale = 1;
    // A tenth of each side is left free for borders and panels. A 640x480 screen on a 1920x1080
    // host has 1728x972 to fit in: twice is 1280x960 and fits, three times is 1920 wide and does
    // not, so the scale is 2. When the host's mode cannot be read, it stays 1.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        while (width * (scale + 1) <= mode.w * 9 / 10 && height * (scale + 1) <= mode.h * 9 / 10)
            ++scale;
    m_window = SDL_CreateWindow("w16 desktop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width * scale, height * scale, SDL_WINDOW_RESIZABLE);
    // Each step runs only if the one before it succeeded, so a null texture at the end stands for
    // a failure of any of them. What was made until then is left to the destructor.
    if (m_window)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (m_renderer) {
        // Makes the renderer work in session pixels whatever the window's size: the picture is
        // scaled with its proportions kept, and SDL converts mouse positions back the same way,
        // which poll relies on.
        SDL_RenderSetLogicalSize(m_renderer, width, height);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB24,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (!m_texture) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

std::optional<X11WindowId> SdlDisplay::x11_window() const {
    SDL_SysWMinfo info;
    // SDL reads the version in `info` to know which layout the caller was built with, so it must
    // be filled in before the query.
    SDL_VERSION(&info.version);
    if (!m_window || !SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return X11WindowId{DisplayString(info.info.x11.display), info.info.x11.window};
}

// Released from the dependent to what it depends on: texture, renderer, then window, with SDL_Quit
// last because the other calls need SDL running.
SdlDisplay::~SdlDisplay() {
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
    if (m_cursor_surface)
        SDL_FreeSurface(m_cursor_surface);
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_Quit();
}

// A frame of another size than the texture, or with too few bytes, is dropped: SDL_UpdateTexture
// takes the length on trust and would read past the end of `rgb`.
void SdlDisplay::present(const std::vector<uint8_t>& rgb, int width, int height) {
    if (width != m_width || height != m_height ||
        rgb.size() < static_cast<size_t>(width) * height * 3)
        return;
    SDL_UpdateTexture(m_texture, nullptr, rgb.data(), width * 3);
    // Also blackens the bars beside the picture when a resized window has other proportions than
    // the screen.
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}

// The platform's cursor becomes the host's mouse cursor over the window, so it is drawn over the
// screen and never into it.
void SdlDisplay::set_cursor(const HostCursor& cursor) {
    if (cursor == m_cursor_shape || cursor.width <= 0 || cursor.height <= 0)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, cursor.width, cursor.height, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    // Copied row by row, since SDL may pad the surface's rows so that its pitch exceeds width * 4.
    for (int y = 0; y < cursor.height; ++y)
        SDL_memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                   cursor.argb.data() + static_cast<size_t>(y) * cursor.width,
                   static_cast<size_t>(cursor.width) * 4);
    SDL_Cursor* made = SDL_CreateColorCursor(surface, cursor.hot_x, cursor.hot_y);
    // The former cursor and its remembered shape stay in force, so the same shape is tried afresh
    // when it is offered again.
    if (!made) {
        SDL_FreeSurface(surface);
        return;
    }
    // The new cursor is set before the old one is freed: freeing the cursor in use makes SDL fall
    // back to its default arrow.
    SDL_SetCursor(made);
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
    if (m_cursor_surface)
        SDL_FreeSurface(m_cursor_surface);
    m_cursor = made;
    m_cursor_surface = surface;
    m_cursor_shape = cursor;
}

// Takes at most one event from SDL; a timeout of 0 only looks, without waiting. Events the session
// has no use for answer nothing, as a timeout does.
std::optional<HostEvent> SdlDisplay::poll(int timeout_ms) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms))
        return std::nullopt;
    HostEvent out;
    switch (event.type) {
    case SDL_QUIT:
        out.kind = HostEvent::Kind::Quit;
        return out;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = HostEvent::Kind::Key;
        out.vk = virtual_key_of_scancode(event.key.keysym.scancode);
        out.down = event.type == SDL_KEYDOWN;
        out.repeat = event.key.repeat != 0;
        // A key without a virtual-key code is not passed on, so the session never sees code 0.
        if (out.vk == 0)
            return std::nullopt;
        return out;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            out.kind = HostEvent::Kind::Close;
            return out;
        }
        // The window's pixels may be gone once it was covered, resized or restored.
        if (event.window.event != SDL_WINDOWEVENT_EXPOSED &&
            event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
            event.window.event != SDL_WINDOWEVENT_RESTORED)
            return std::nullopt;
        out.kind = HostEvent::Kind::Exposed;
        return out;
    case SDL_MOUSEMOTION:
        out.kind = HostEvent::Kind::MouseMove;
        // Already in session pixels, through the renderer's logical size: at scale 2 the window's
        // point (200, 100) arrives as (100, 50).
        out.x = event.motion.x;
        out.y = event.motion.y;
        return out;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = HostEvent::Kind::MouseButton;
        out.down = event.type == SDL_MOUSEBUTTONDOWN;
        out.button = event.button.button == SDL_BUTTON_LEFT    ? 1
                     : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                               : 3;
        out.x = event.button.x;
        out.y = event.button.y;
        return out;
    default:
        return std::nullopt;
    }
}

} // namespace w16::host

// C linkage gives the function a plain name that can be looked up once the object is mapped. The
// caller owns the window and ends it with delete, which works through the virtual destructor of
// HostDisplay. `error` must not be null; it is written only on failure, when the answer is null.
extern "C" w16::host::DesktopWindow* w16_open_sdl_display(std::string* error) {
    return w16::host::SdlDisplay::open(*error).release();
}
