// The host's pictures over arbitrary bytes, as another host program may put them on the
// clipboard: a PNG, a BMP file, or a packed DIB. Each is refused or read; a picture that was
// read becomes a DIB and a PNG that read back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/clipboard_image.h"
#include "kernel/verify.h"

namespace {

using w16::host::HostPicture;

bool same_pixels(const HostPicture& a, const HostPicture& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.at(x, y) == b.at(x, y)))
                return false;
    return true;
}

void check_round_trips(const HostPicture& picture) {
    w16::Result<HostPicture> from_dib =
        w16::host::picture_of_dib(w16::host::dib_of_picture(picture));
    VERIFY(from_dib && same_pixels(picture, *from_dib));
    w16::Result<std::vector<uint8_t>> png = w16::host::png_of_picture(picture);
    VERIFY(png);
    w16::Result<HostPicture> from_png = w16::host::picture_of_png(*png);
    VERIFY(from_png && same_pixels(picture, *from_png));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    if (w16::Result<HostPicture> png = w16::host::picture_of_png(bytes))
        check_round_trips(*png);
    if (w16::Result<std::vector<uint8_t>> dib = w16::host::dib_of_bmp_file(bytes)) {
        w16::Result<HostPicture> picture = w16::host::picture_of_dib(*dib);
        VERIFY(picture);
        check_round_trips(*picture);
    }
    if (w16::Result<HostPicture> picture = w16::host::picture_of_dib(bytes))
        check_round_trips(*picture);
    return 0;
}
