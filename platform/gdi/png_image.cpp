/*
 * Encodes a surface as a PNG, to a file or to memory, and decodes a PNG file into packed RGB, both
 * through libpng. The two ways out share write_rows, which picks the palette or RGB form from the
 * pixel format; write_png has it fill a temporary file, which is flushed, synced, closed and only
 * then moved over the target. A libpng error jumps back into write_rows or read_rows, which frees
 * the libpng structures and returns false for the caller to turn into an error code.
 */
#include "gdi/png_image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "gdi/dib_rows.h"
#include "kernel/host_file.h"
#include "kernel/leftovers.h"

namespace w16::gdi {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp; everything that needs destruction lives outside the jump.
[[noreturn]] void on_png_error(png_structp png, png_const_charp) {
    // libpng requires that its error handler does not return. The 1 makes setjmp yield non-zero
    // the second time, which enters the cleanup branch; the message text is dropped.
    png_longjmp(png, 1);
}
// Replaces libpng's default, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// The io pointer is the vector that write_rows gives to png_set_write_fn; the pieces arrive in
// file order, so appending them builds the PNG.
void on_png_write(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Needed although a vector has nothing to flush: given a null flush function, libpng would treat
// the io pointer as a FILE.
void on_png_flush(png_structp) {}

// The PNG goes to `file`, or with none to `memory`.
bool write_rows(FILE* file, std::vector<uint8_t>* memory, const Surface& surface,
                std::span<const Rgb> colors, PngCompression compression,
                std::vector<uint8_t>& line) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const PixelFormat format = surface.format();
    const bool indexed = format == PixelFormat::Mono1 || format == PixelFormat::Planar4 ||
                         format == PixelFormat::Index8;
    const int width = surface.width();
    const int height = surface.height();
    std::vector<png_color> palette;
    if (indexed) {
        size_t entries = format == PixelFormat::Mono1     ? 2
                         : format == PixelFormat::Planar4 ? 16
                                                          : 256;
        // The table has an entry for each value a pixel can hold: 16 colours given for an Index8
        // surface leave entries 16 to 255 black.
        palette.resize(entries);
        for (size_t i = 0; i < entries; ++i) {
            Rgb c = i < colors.size() ? colors[i] : Rgb{};
            palette[i] = {c.r, c.g, c.b};
        }
    }
    std::vector<uint32_t> values(static_cast<size_t>(width));
    // Neither png nor info changes between here and its destruction, so both are still valid when
    // an error jumps back.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (file)
        png_init_io(png, file);
    else
        png_set_write_fn(png, memory, on_png_write, on_png_flush);
    png_set_compression_level(png, compression == PngCompression::Fast ? 1 : 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 format == PixelFormat::Mono1 ? 1 : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed)
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = surface.row(y);
        switch (format) {
        // These rows already have PNG's layout and go out without a copy. Mono1 padding to 16-bit
        // words is not read: at width 17 a row has 4 bytes and libpng takes 3. The continue skips
        // the shared write of `line` below.
        case PixelFormat::Mono1:
        case PixelFormat::Index8:
            png_write_row(png, src);
            continue;
        case PixelFormat::Planar4:
            for (int x = 0; x < width; ++x)
                line[static_cast<size_t>(x)] = src[x] & 0x0F;
            break;
        case PixelFormat::Rgb16:
        case PixelFormat::Rgb24:
            surface_row_to_rgb(surface, y, colors, line.data());
            break;
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Result<void> write_png(const Surface& surface, std::span<const Rgb> colors,
                       const std::filesystem::path& path, PngCompression compression) {
    if (surface.empty())
        return Error{ErrorCode::InvalidArgument, "empty surface"};
    std::filesystem::path aside = part_file_for(path);
    // Three bytes a pixel is the widest row write_rows builds; Planar4 fills only the first third.
    std::vector<uint8_t> line(static_cast<size_t>(surface.width()) * 3);
    bool written = false;
    {
        File file(std::fopen(aside.c_str(), "wb"));
        if (!file)
            return Error{ErrorCode::IoError, "cannot create the file"};
        written = write_rows(file.get(), nullptr, surface, colors, compression, line);
        // The picture is on the disk before it replaces an earlier one: a power loss leaves
        // the old file or the new one, never an empty one.
        written = std::fflush(file.get()) == 0 && host_file::sync(fileno(file.get())) && written;
        // release() keeps FileCloser from closing the file again. `written` stands last in both
        // conditions, so flush and close run even after a failed write, and one failure is enough
        // to give false.
        written = std::fclose(file.release()) == 0 && written;
    }
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(aside, ec);
        return Error{ErrorCode::IoError, "cannot write the file"};
    }
    if (host_file::put_in_place(aside, path) != 0) {
        std::filesystem::remove(aside, ec);
        return Error{ErrorCode::IoError, "cannot rename the file"};
    }
    return {};
}

Result<std::vector<uint8_t>> png_bytes(const Surface& surface, std::span<const Rgb> colors,
                                       PngCompression compression) {
    if (surface.empty())
        return Error{ErrorCode::InvalidArgument, "empty surface"};
    std::vector<uint8_t> line(static_cast<size_t>(surface.width()) * 3);
    std::vector<uint8_t> out;
    if (!write_rows(nullptr, &out, surface, colors, compression, line))
        return Error{ErrorCode::OutOfMemory, "cannot make the PNG"};
    return out;
}

namespace {

bool read_rows(FILE* file, RgbImage& image) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 65536 || height > 65536) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These bring palette, grey, 16-bit and transparent images to 8-bit RGB: expand may add an
    // alpha channel, which strip_alpha then removes. They must be set before png_read_update_info,
    // which works out the row size checked below.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers are set width * 3 bytes apart, so longer rows would overwrite their
    // neighbours and the last would pass the buffer's end.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.rgb.data() + static_cast<size_t>(y) * width * 3;
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so an error after the pixels also fails the read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

Result<RgbImage> read_png(const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Error{ErrorCode::NotFound, "cannot open the file"};
    RgbImage image;
    if (!read_rows(file.get(), image))
        return Error{ErrorCode::BadFormat, "not a readable PNG file"};
    return image;
}

} // namespace w16::gdi
