// Icons and cursors as GDI holds them: an AND mask and an XOR image of the same size, drawn
// mask first (AND), then image (XOR), so mask 1 with image black leaves the screen, mask 1 with
// image white inverts it, and mask 0 shows the image's colour. The image keeps its colours as
// RGB; drawing maps them to the destination's device values once per draw.
//
// USER makes icon and cursor objects from resources (LoadIcon, LoadCursor) through
// create_icon_from_resource and asks for the system's own through IconLibrary (icon_library.h).
// The host draws the current cursor over the picture it presents with composite_rgb, never into
// the screen surface, so captures never contain it.
#pragma once

#include <cstdint>
#include <span>

#include "gdi/geometry.h"
#include "gdi/surface.h"
#include "kernel/handle_table.h"
#include "kernel/result.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

class DeviceContext;

class IconImage {
public:
    IconImage() = default;
    // `colour` is Rgb24 (0xRRGGBB values), `mask` Mono1 of the same size.
    IconImage(Surface colour, Surface mask, Point hot_spot);

    // The image of an RT_ICON resource, or of an RT_CURSOR resource (a hot spot of two WORDs
    // precedes the image). Every length is checked against `bytes`.
    enum class Layout { Icon, Cursor };
    static Result<IconImage> from_resource(std::span<const uint8_t> bytes, Layout layout);

    // CreateIcon and CreateCursor: AND and XOR bits in the device bitmap layout of planes x
    // bits per pixel (1 x 1, 4 x 1, 1 x 8, 1 x 16, 1 x 24); only the bytes that layout implies
    // for width x height are read.
    static Result<IconImage> from_device_bits(Session& session, int width, int height, int planes,
                                              int bits_pixel, const void* and_bits,
                                              const void* xor_bits, Point hot_spot);

    int width() const { return m_colour.width(); }
    int height() const { return m_colour.height(); }
    Point hot_spot() const { return m_hot_spot; }
    uint32_t colour_at(int x, int y) const { return m_colour.get(x, y); }
    bool mask_at(int x, int y) const { return m_mask.get(x, y) != 0; }

    // DrawIcon: the image with its top-left corner at the surface point `at`, clipped to the DC.
    bool draw(DeviceContext& dc, Point at) const;
    // Over a host picture of 0xRRGGBB pixels (`stride` pixels a row), with the hot spot at (x, y).
    void composite_rgb(uint32_t* pixels, size_t stride, int width, int height, int x, int y) const;

private:
    Surface m_colour{0, 0, PixelFormat::Rgb24};
    Surface m_mask{0, 0, PixelFormat::Mono1};
    Point m_hot_spot{0, 0};
};

enum class IconKind { Icon, Cursor };

// An icon or a cursor: an image and its hot spot behind a handle of the kind it was made as.
class IconObject final : public HandleObject {
public:
    explicit IconObject(IconKind kind, IconImage image, bool shared = false, uint16_t owner = 0)
        : m_icon_kind(kind), m_image(std::move(image)), m_shared(shared), m_owner(owner) {}
    HandleKind kind() const override {
        return m_icon_kind == IconKind::Cursor ? HandleKind::Cursor : HandleKind::Icon;
    }
    IconKind icon_kind() const { return m_icon_kind; }
    const IconImage& image() const { return m_image; }
    // The system's icons and cursors live as long as the session; DestroyIcon leaves them.
    bool shared() const { return m_shared; }
    // The instance or module whose resource or CreateIcon call made it (0: none).
    uint16_t owner() const { return m_owner; }

private:
    IconKind m_icon_kind;
    IconImage m_image;
    bool m_shared;
    uint16_t m_owner;
};

// The icon (or cursor) behind `handle`, null for a handle of any other kind.
IconObject* find_icon_object(Session& session, uint16_t handle, IconKind kind);

// A new icon or cursor object from resource bytes (RT_ICON or RT_CURSOR layout), owned by
// `owner` (the module or instance the resource belongs to); 0 when the bytes are no such image
// or the table is full.
uint16_t create_icon_from_resource(Session& session, std::span<const uint8_t> bytes, IconKind kind,
                                   uint16_t owner = 0);
// Removes every icon and cursor `owner` made (when its module or instance goes away); returns
// how many. The system's shared ones are never removed.
size_t destroy_icons_of(Session& session, uint16_t owner);
// The image behind an icon or cursor handle, null for any other handle.
const IconImage* find_icon_image(Session& session, uint16_t handle);
// Removes an icon or cursor a program made; false for a handle of another kind. The system's
// shared ones answer true and stay, as programs may destroy what LoadIcon gave them.
bool destroy_icon(Session& session, uint16_t handle, IconKind kind);

} // namespace w16::gdi
