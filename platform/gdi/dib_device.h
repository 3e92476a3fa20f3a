// The DIB functions over device contexts and bitmaps, as the API entries call them. Arguments
// arrive already translated from handles; every size and offset that comes from the caller's
// header is checked here (DibFormat), and the pixel bytes read or written are exactly those the
// header implies. Failures come back as 0, the API's failure result.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gdi/dib_format.h"
#include "gdi/dib_painter.h"
#include "gdi/surface.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

class BitmapObject;
class DeviceContext;

// A DIB's colours as `dc` maps them onto a surface of `format`: colour tables go through the
// DC's selected palette (nearest entry, then where it was realised) on 8-bit surfaces, to the
// nearest colour of the device's fixed colours on the others.
class DcColourTarget final : public DibColourTarget {
public:
    DcColourTarget(const DeviceContext* dc, Session& session, PixelFormat format);
    uint32_t device_value(uint32_t rgb) const override;
    uint32_t palette_device_value(uint16_t index) const override;
    uint32_t palette_rgb(uint16_t index) const override;
    // A table whose colours are entries of the selected palette (a picture of the screen
    // through the palette that painted it) finds them by exact colour instead of searching.
    void device_values(const uint32_t* rgb, uint32_t* out, size_t count) const override;

private:
    const DeviceContext* m_dc;
    Session& m_session;
    PixelFormat m_format;
};

struct DibBand {
    uint32_t start = 0; // first scan line, counted from the bottom
    uint32_t lines = 0;
};

// GetDIBits: `info` is read and completed (its table written); `bits` may be null.
int get_dib_bits(DeviceContext& dc, BitmapObject& bitmap, DibBand band, void* bits, void* info,
                 DibUsage usage);
// SetDIBits into a bitmap; `dc` (may be null) gives the palette.
int set_dib_bits(DeviceContext* dc, Session& session, BitmapObject& bitmap, DibBand band,
                 const void* bits, const void* info, DibUsage usage);
// The same with the pixels' length known (resources): nothing past `bits` is read.
int set_dib_bits_bounded(DeviceContext* dc, Session& session, Surface& surface, DibBand band,
                         std::span<const uint8_t> bits, const DibFormat& format);

struct DibDeviceRect {
    int x = 0, y = 0, cx = 0, cy = 0; // logical destination
    int x_src = 0, y_src = 0;         // from the DIB's bottom-left corner
};
int set_dib_bits_to_device(DeviceContext& dc, const DibDeviceRect& rect, DibBand band,
                           const void* bits, const void* info, DibUsage usage);

struct DibStretchRect {
    int x = 0, y = 0, cx = 0, cy = 0;                 // logical destination, signed extents
    int x_src = 0, y_src = 0, cx_src = 0, cy_src = 0; // DIB pixels, y from the bottom row
};
int stretch_dib_bits(DeviceContext& dc, const DibStretchRect& rect, const void* bits,
                     const void* info, DibUsage usage, uint32_t rop);

// CreateDIBitmap: a bitmap compatible with `dc` of the header's size, its pixels set from
// `bits`/`info` when `init` holds CBM_INIT. Returns the handle, 0 on failure.
uint16_t create_dib_bitmap(DeviceContext& dc, const void* header, uint32_t init, const void* bits,
                           const void* info, DibUsage usage);

// A bitmap compatible with `dc` from a packed DIB whose length is known (a bitmap resource:
// header, colour table, pixels): nothing past `packed` is read, and pixels it lacks stay black.
// Returns the handle, 0 when the bytes are no DIB of the formats above.
uint16_t create_bitmap_from_packed_dib(DeviceContext& dc, std::span<const uint8_t> packed);

// The bytes of pixels `format` implies for `lines` scan lines; 0 when it implies nothing usable
// (an RLE header without biSizeImage).
uint64_t dib_bits_length(const DibFormat& format, uint32_t lines);

// The pixels a call may read at `bits` for `lines` rows. A pointer into a global block is held to
// what is left of that block: uncompressed rows it lacks fail the call (nothing), an RLE stream
// is cut at the block's end. A pointer outside every block is taken at the header's word.
std::optional<std::span<const uint8_t>> readable_dib_bits(Session& session, const void* bits,
                                                          const DibFormat& format, uint32_t lines);

} // namespace w16::gdi
