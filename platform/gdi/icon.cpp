/*
 * Turns icon and cursor data into a pair of equal-sized surfaces, an Rgb24 image and a Mono1 mask,
 * and puts them on a device or a host picture. Resource bytes pass through the DIB parser and
 * painter, while CreateIcon bits pass through temporary bitmap objects; both routes clamp the hot
 * spot and end in the IconImage constructor. Drawing ANDs the mask into the destination and then
 * XORs the image over it. The free functions at the end keep the finished images in the session's
 * handle table, where kind, owner and the shared flag decide who finds and who removes them.
 */
#include "gdi/icon.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi/color.h"
#include "gdi/device_context.h"
#include "gdi/dib_device.h"
#include "gdi/dib_format.h"
#include "gdi/dib_painter.h"
#include "gdi/dib_rows.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/raster.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

// The standard Windows raster operation codes for destination = source AND destination, and for
// destination = source XOR destination.
constexpr uint32_t kSrcAnd = 0x008800C6;
constexpr uint32_t kSrcInvert = 0x00660046;
// Inclusive limit on each side, tested before any pixel surface is made, so a header can't ask for
// a huge one.
constexpr int kMaxIconSize = 256;

uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Lets DibPainter write plain 0xRRGGBB values, since the Rgb24 surface isn't tied to a device. The
// palette lookups can answer 0 because the DIBs here are parsed with RgbColors tables, not palette
// indices.
class RgbIdentity final : public DibColourTarget {
public:
    uint32_t device_value(uint32_t rgb) const override { return rgb; }
    uint32_t palette_device_value(uint16_t) const override { return 0; }
    uint32_t palette_rgb(uint16_t) const override { return 0; }
};

} // namespace

IconImage::IconImage(Surface colour, Surface mask, Point hot_spot)
    : m_colour(std::move(colour)), m_mask(std::move(mask)), m_hot_spot(hot_spot) {
    // The checks read the members because the parameters have already been moved from. Drawing
    // reads both surfaces at the same coordinates, so their sizes must agree.
    VERIFY(m_colour.format() == PixelFormat::Rgb24 && m_mask.format() == PixelFormat::Mono1);
    VERIFY(m_colour.width() == m_mask.width() && m_colour.height() == m_mask.height());
}

Result<IconImage> IconImage::from_resource(std::span<const uint8_t> bytes, Layout layout) {
    Point hot{0, 0};
    if (layout == Layout::Cursor) {
        if (bytes.size() < 4)
            return Error{ErrorCode::BadFormat, "no hot spot"};
        // Two little-endian WORDs: bytes 05 00 0A 00 give (5, 10). They are read as unsigned and
        // may lie outside the image until the clamp at the end.
        hot = {bytes[0] | (bytes[1] << 8), bytes[2] | (bytes[3] << 8)};
        bytes = bytes.subspan(4);
    }
    // The first header field is its own size, so this accepts the 40-byte BITMAPINFOHEADER alone.
    // The size test comes first, as read32 needs four bytes.
    if (bytes.size() < 40 || read32(bytes.data()) != 40)
        return Error{ErrorCode::BadFormat, "icon header"};
    // The height field counts the colour rows and the mask rows together, so a 32-pixel icon says
    // 64. Zero, negative and odd values are refused, and so is any compression, because the
    // offsets below assume plain rows.
    int32_t doubled = static_cast<int32_t>(read32(bytes.data() + 8));
    if (doubled <= 0 || doubled % 2 != 0 || read32(bytes.data() + 16) != 0)
        return Error{ErrorCode::BadFormat, "icon height or compression"};
    // The colour image's header: half the height, the table behind it.
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 40);
    int32_t height = doubled / 2;
    std::memcpy(header.data() + 8, &height, 4);
    // The first parse supplies the width, row size and table size needed for the length check. The
    // colour table joins `header` after that check has shown that `bytes` holds it, and the second
    // parse then sees both.
    Result<DibFormat> probe = DibFormat::parse(header.data(), DibUsage::RgbColors);
    if (!probe)
        return probe.error();
    const int width = probe->width();
    if (width > kMaxIconSize || height > kMaxIconSize)
        return Error{ErrorCode::BadFormat, "icon size"};
    size_t table = probe->table_bytes();
    size_t xor_bytes = size_t{probe->row_size()} * static_cast<size_t>(height);
    // Mask rows are one bit a pixel, padded to four bytes like other DIB rows. A 32 x 32 icon with
    // a 16-colour table needs 40 + 64 + 512 + 128 = 744 bytes.
    size_t and_row = DibFormat::row_size_for(width, 1);
    size_t and_bytes = and_row * static_cast<size_t>(height);
    if (bytes.size() < 40 + table + xor_bytes + and_bytes)
        return Error{ErrorCode::BadFormat, "icon bits"};
    header.insert(header.end(), bytes.begin() + 40,
                  bytes.begin() + 40 + static_cast<ptrdiff_t>(table));
    Result<DibFormat> format = DibFormat::parse(header.data(), DibUsage::RgbColors);
    if (!format)
        return format.error();

    Surface colour(width, height, PixelFormat::Rgb24);
    RgbIdentity identity;
    DibPainter painter(*format, colour, identity, DibDither::None);
    Rect whole{0, 0, width, height};
    painter.paint(bytes.subspan(40 + table, xor_bytes), 0, height, {whole, 0, height - 1},
                  std::span<const Rect>(&whole, 1));

    Surface mask(width, height, PixelFormat::Mono1);
    const uint8_t* and_bits = bytes.data() + 40 + table + xor_bytes;
    // Rows are stored bottom-up, so stored row 0 becomes surface row height - 1. The leftmost
    // pixel is the high bit of its byte: x = 10 is bit 5 of byte 1.
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = and_bits + static_cast<size_t>(r) * and_row;
        for (int x = 0; x < width; ++x)
            mask.set(x, height - 1 - r, (row[x >> 3] >> (7 - (x & 7))) & 1);
    }
    // A hot spot outside the image moves to the nearest edge, so 40 in a 32-pixel width becomes
    // 31.
    hot.x = std::clamp(hot.x, 0, width - 1);
    hot.y = std::clamp(hot.y, 0, height - 1);
    return IconImage(std::move(colour), std::move(mask), hot);
}

namespace {

// The device format of planes x bits per pixel as CreateBitmap names them.
bool format_of(int planes, int bits, PixelFormat& out) {
    // Any other pair returns false and leaves `out` unset, so callers must test the result before
    // using it.
    if (planes == 1 && bits == 1)
        out = PixelFormat::Mono1;
    else if (planes == 4 && bits == 1)
        out = PixelFormat::Planar4;
    else if (planes == 1 && bits == 8)
        out = PixelFormat::Index8;
    else if (planes == 1 && bits == 16)
        out = PixelFormat::Rgb16;
    else if (planes == 1 && bits == 24)
        out = PixelFormat::Rgb24;
    else
        return false;
    return true;
}

} // namespace

Result<IconImage> IconImage::from_device_bits(Session& session, int width, int height, int planes,
                                              int bits_pixel, const void* and_bits,
                                              const void* xor_bits, Point hot) {
    PixelFormat format;
    // format_of stands last in the chain, so `format` has been set whenever the whole test passes.
    if (!and_bits || !xor_bits || width <= 0 || height <= 0 || width > kMaxIconSize ||
        height > kMaxIconSize || !format_of(planes, bits_pixel, format))
        return Error{ErrorCode::InvalidArgument, "icon bits"};
    // The bitmap objects take the bits in the device layout, and api_bits_size tells how many
    // bytes to take from each pointer. The caller must supply at least that many.
    BitmapObject mask(width, height, PixelFormat::Mono1);
    mask.set_bits(mask.api_bits_size(), static_cast<const uint8_t*>(and_bits));
    BitmapObject image(width, height, format);
    image.set_bits(image.api_bits_size(), static_cast<const uint8_t*>(xor_bits));
    std::span<const Rgb> colours = session.component<Display>().colors_for(format);
    Surface colour(width, height, PixelFormat::Rgb24);
    // Device values become RGB here, through the display's colours for this format, so the image
    // no longer depends on the device format it came in.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colour.set(x, y, rgb_to_888(pixel_to_rgb(format, colours, image.surface().get(x, y))));
    hot.x = std::clamp(hot.x, 0, width - 1);
    hot.y = std::clamp(hot.y, 0, height - 1);
    return IconImage(std::move(colour), std::move(mask.surface()), hot);
}

bool IconImage::draw(DeviceContext& dc, Point at) const {
    Surface* surface = dc.surface();
    // With no surface or an empty image there is nothing to draw, which counts as success.
    if (!surface || width() == 0)
        return true;
    const PixelFormat format = surface->format();
    DcColourTarget target(&dc, dc.session(), format);
    Surface and_image(width(), height(), format);
    Surface xor_image(width(), height(), format);
    const uint32_t ones = value_mask(format);
    std::vector<uint32_t> row(static_cast<size_t>(width()));
    std::vector<uint32_t> mask_row(static_cast<size_t>(width()));
    for (int y = 0; y < height(); ++y) {
        // A mask pixel of 1 widens to every bit of the device value, so the AND keeps the whole
        // destination pixel. A plain 1 would keep its lowest bit alone.
        read_surface_row(m_mask, y, 0, width(), mask_row.data());
        for (uint32_t& v : mask_row)
            v = v ? ones : 0;
        write_surface_row(and_image, y, 0, width(), mask_row.data());
        read_surface_row(m_colour, y, 0, width(), row.data());
        for (uint32_t& v : row) {
            // Black and white keep their all-zero and all-one values, so a cursor's
            // inverting pixels invert on every device.
            v = v == 0 ? 0 : v == 0xFFFFFF ? ones : target.device_value(v);
        }
        write_surface_row(xor_image, y, 0, width(), row.data());
    }
    BlitRect dst{at.x, at.y, width(), height()};
    BlitRect src{0, 0, width(), height()};
    // The AND must come first: it clears the pixels the image will cover, and XOR onto cleared
    // pixels gives the image's own values. The second blit runs even if the first failed, since
    // `ok` is tested after it.
    bool ok = blit_image(dc, dst, {&and_image, dc.colors(), 0}, src, kSrcAnd);
    return blit_image(dc, dst, {&xor_image, dc.colors(), 0}, src, kSrcInvert) && ok;
}

void IconImage::composite_rgb(uint32_t* pixels, size_t stride, int frame_width, int frame_height,
                              int x, int y) const {
    int left = x - m_hot_spot.x;
    int top = y - m_hot_spot.y;
    // Starting at -top or -left skips the part above or left of the frame. With x = 2 and a hot
    // spot x of 5, left is -3 and drawing starts at image column 3.
    for (int j = std::max(0, -top); j < height() && top + j < frame_height; ++j) {
        uint32_t* out = pixels + static_cast<size_t>(top + j) * stride;
        for (int i = std::max(0, -left); i < width() && left + i < frame_width; ++i) {
            uint32_t& p = out[left + i];
            // The same AND then XOR as draw, on one pixel. Mask 1 with white turns 0x123456 into
            // 0xEDCBA9; the top byte of a written pixel becomes 0.
            p = ((p & (mask_at(i, j) ? 0xFFFFFFu : 0u)) ^ colour_at(i, j)) & 0xFFFFFFu;
        }
    }
}

uint16_t create_icon_from_resource(Session& session, std::span<const uint8_t> bytes, IconKind kind,
                                   uint16_t owner) {
    Result<IconImage> image = IconImage::from_resource(
        bytes, kind == IconKind::Cursor ? IconImage::Layout::Cursor : IconImage::Layout::Icon);
    if (!image)
        return 0;
    // Made unshared, so destroy_icon and destroy_icons_of can remove it.
    return session.handles().add(
        std::make_unique<IconObject>(kind, std::move(*image), false, owner));
}

IconObject* find_icon_object(Session& session, uint16_t handle, IconKind kind) {
    HandleObject* object = session.handles().find(handle);
    // The handle's kind is tested before the cast, since the table also holds other objects. An
    // icon handle asked for as a cursor gives null.
    auto* icon =
        object && (object->kind() == HandleKind::Icon || object->kind() == HandleKind::Cursor)
            ? static_cast<IconObject*>(object)
            : nullptr;
    return icon && icon->icon_kind() == kind ? icon : nullptr;
}

size_t destroy_icons_of(Session& session, uint16_t owner) {
    // Owner 0 means no owner, so it must not match the objects that have none.
    if (owner == 0)
        return 0;
    size_t removed = 0;
    for (IconKind kind : {IconKind::Icon, IconKind::Cursor}) {
        HandleKind handles = kind == IconKind::Cursor ? HandleKind::Cursor : HandleKind::Icon;
        for (uint16_t handle : session.handles().handles_of(handles)) {
            IconObject* icon = find_icon_object(session, handle, kind);
            if (icon && !icon->shared() && icon->owner() == owner &&
                session.handles().erase(handle))
                ++removed;
        }
    }
    return removed;
}

const IconImage* find_icon_image(Session& session, uint16_t handle) {
    // The pointer leads into the object itself, so it is good only until that handle is erased.
    for (IconKind kind : {IconKind::Icon, IconKind::Cursor})
        if (IconObject* icon = find_icon_object(session, handle, kind))
            return &icon->image();
    return nullptr;
}

bool destroy_icon(Session& session, uint16_t handle, IconKind kind) {
    IconObject* icon = find_icon_object(session, handle, kind);
    if (!icon)
        return false;
    // A shared object stays in the table, yet the caller still gets true.
    if (!icon->shared())
        session.handles().erase(handle);
    return true;
}

} // namespace w16::gdi
