// The desktop's window: the session's screen scaled to fit the host screen, drawn with SDL's
// software renderer so that it works on any display, the X virtual framebuffer included.
//
// SDL and the host libraries it brings (some forty: sound, Wayland, its drivers) live in an
// object of their own beside the w16 command, mapped only when a desktop opens: a headless run,
// which only ever runs scripts, does not pay for loading and binding them at its start.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/host_display.h"
#include "host/x11_clipboard.h"

namespace w16::host {

class DesktopWindow : public HostDisplay {
public:
    // The window for a screen of that size, scaled to fit the host screen.
    virtual bool create_window(int width, int height, std::string& error) = 0;
    // Nothing when the window is not on an X11 display (SDL on Wayland, say).
    virtual std::optional<X11WindowId> x11_window() const = 0;
};

// Nothing when the window's object cannot be loaded or SDL finds no display to open a window on
// (none at all, or only the drivers that draw nowhere a person sees); `error` then says why.
std::unique_ptr<DesktopWindow> open_sdl_display(std::string& error);

} // namespace w16::host

// What the window's object exports: open_sdl_display above, once the object is mapped.
extern "C" w16::host::DesktopWindow* w16_open_sdl_display(std::string* error);
