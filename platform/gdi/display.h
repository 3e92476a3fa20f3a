// The session's screen: one framebuffer surface in the display driver's format, and the driver
// that says what its pixel values mean. The display is configured (driver and size) before its
// first use and stays so for the session; the default is the svga driver at 640x480.
//
// The automation reads the screen here: surface() with colors() turns it into RGB. On svga the
// pixels are system palette indices, so what the screen shows changes with the system palette.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "gdi/color.h"
#include "gdi/device_caps.h"
#include "gdi/surface.h"
#include "gdi/system_palette.h"
#include "kernel/component_set.h"
#include "kernel/result.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

enum class DisplayKind { Vga, Svga, HiColor };
// "vga", "svga", "hicolor" (any case); nothing for another name.
std::optional<DisplayKind> display_kind_from_name(std::string_view name);
const char* display_kind_name(DisplayKind kind);

class Display final : public Component {
public:
    explicit Display(Session& session);

    // Only before the screen is first used; refuses sizes beyond 4096 x 4096 or below 1 x 1.
    Result<void> configure(DisplayKind kind, int width, int height);

    DisplayKind kind() const { return m_kind; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelFormat format() const;
    const DeviceCaps& caps() const { return m_caps; }

    // The screen; made on first call, which fixes the configuration.
    Surface& surface();
    // What the screen's pixel values mean: the system palette on svga, the 16 colours on vga,
    // empty on hicolor (its pixels are 5-5-5 colours).
    std::span<const Rgb> colors() const;
    // The colour table of any surface format as this display's bitmaps use it.
    std::span<const Rgb> colors_for(PixelFormat format) const;

    bool has_palette() const { return m_kind == DisplayKind::Svga; }
    SystemPalette& system_palette() { return m_system_palette; }
    const SystemPalette& system_palette() const { return m_system_palette; }

private:
    Session& m_session;
    DisplayKind m_kind = DisplayKind::Svga;
    int m_width = 640;
    int m_height = 480;
    DeviceCaps m_caps;
    std::unique_ptr<Surface> m_surface;
    SystemPalette m_system_palette;
};

} // namespace w16::gdi
