// Writes printed pages as a PDF file: one image per page at the device's full resolution, on a
// page of the size the resolution implies. A monochrome page becomes a 1-bit grey image whose
// rows are run-length coded and then deflated (text pages are mostly runs of white, which the
// run-length pass takes cheaply and halves what deflate must do), a colour page an 8-bit RGB
// image, deflated. Pages are compressed once, when they end, and only their compressed streams
// are kept; the file is made of those streams.
//
// The file is written aside, synced to the disk and renamed into place only when complete, so a
// failed write, a kill or a power loss never leaves a half file under the final name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "kernel/result.h"

namespace w16::gdi {
class Surface;
}

namespace w16::spooler {

// One page's image as the PDF holds it.
struct PdfImage {
    int width = 0;
    int height = 0;
    bool mono = true;
    int dpi_x = 300;
    int dpi_y = 300;
    std::vector<uint8_t> stream; // the image stream's bytes, filters applied
};

// Compresses a page's pixels (Mono1 or Rgb24) into its image; Unsupported for other formats.
Result<PdfImage> compress_page(const gdi::Surface& page, int dpi_x, int dpi_y, int level = 1);
// The pixels again, from an image's description and its stream (kept, or read back from the
// file); BadFormat when the stream does not give exactly the page's pixels.
Result<gdi::Surface> expand_page(const PdfImage& image, std::span<const uint8_t> stream);

struct PdfOptions {
    std::string title; // the document name, in code page 1252
    // Called with the bytes about to be written; returning false fails the write (a full disk).
    bool (*may_write)(void* context, size_t bytes) = nullptr;
    void* may_write_context = nullptr;
    // When set, a file already under the final name is never replaced: the write fails with
    // AlreadyExists and leaves both files as they were.
    bool keep_existing = false;
    // When set (in points), every page is a sheet of that size with its image in the middle, as
    // the paper comes out of a printer; otherwise a page is its image's own size.
    double sheet_width = 0;
    double sheet_height = 0;
};

// Where each page's image stream starts in the file, in the order of the pages given.
using PdfStreamOffsets = std::vector<uint64_t>;

// Writes `pages` (an image may be given more than once, for copies) to `path`.
Result<PdfStreamOffsets> write_pdf(const std::filesystem::path& path,
                                   const std::vector<const PdfImage*>& pages,
                                   const PdfOptions& options);
// The same file's bytes, made in memory.
Result<PdfStreamOffsets> pdf_bytes(const std::vector<const PdfImage*>& pages,
                                   const PdfOptions& options, std::string& out);

// The PDF literal string for a cp1252 text: parentheses and backslashes escaped, bytes outside
// printable ASCII as octal escapes.
std::string pdf_literal(const std::string& cp1252);

} // namespace w16::spooler
