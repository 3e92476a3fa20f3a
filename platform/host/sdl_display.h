// The desktop's window: the session's screen scaled to fit the host screen, drawn with SDL's
// software renderer so that it works on any display, the X virtual framebuffer included.
#pragma once

#include <memory>
#include <string>

#include "host/host_display.h"
#include "host/x11_clipboard.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
struct SDL_Surface;

namespace w16::host {

class SdlDisplay final : public HostDisplay {
public:
    // Nothing when SDL finds no display to open a window on (none at all, or only the drivers
    // that draw nowhere a person sees); `error` then says why.
    static std::unique_ptr<SdlDisplay> open(std::string& error);
    // The window for a screen of that size, scaled to fit the host screen.
    bool create_window(int width, int height, std::string& error);
    // Nothing when the window is not on an X11 display (SDL on Wayland, say).
    std::optional<X11WindowId> x11_window() const;
    ~SdlDisplay() override;

    void present(const std::vector<uint8_t>& rgb, int width, int height) override;
    void set_cursor(const HostCursor& cursor) override;
    std::optional<HostEvent> poll(int timeout_ms) override;

private:
    SdlDisplay() = default;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    SDL_Cursor* m_cursor = nullptr;
    SDL_Surface* m_cursor_surface = nullptr;
    HostCursor m_cursor_shape;
    int m_width = 0;
    int m_height = 0;
};

// The virtual-key code of an SDL scan code on a US keyboard, 0 for a key the platform does not
// know.
uint8_t virtual_key_of_scancode(int scancode);

} // namespace w16::host
