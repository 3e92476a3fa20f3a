// Writes printed pages as a PDF file: one image per page at the device's full resolution, on a
// page of the size the resolution implies. A monochrome page becomes a 1-bit grey image, a colour
// page an 8-bit RGB image, both deflated with zlib. The file is written aside and renamed into
// place only when complete, so a failed write never leaves a half file under the final name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/result.h"

namespace w16::gdi {
class Surface;
}

namespace w16::spooler {

struct PdfPage {
    const gdi::Surface* surface = nullptr; // Mono1 or Rgb24
    int dpi_x = 300;
    int dpi_y = 300;
};

struct PdfOptions {
    std::string title; // the document name, in code page 1252
    int compression_level = 6;
    // Called with the bytes about to be written; returning false fails the write (a full disk).
    bool (*may_write)(void* context, size_t bytes) = nullptr;
    void* may_write_context = nullptr;
};

Result<void> write_pdf(const std::filesystem::path& path, const std::vector<PdfPage>& pages,
                       const PdfOptions& options);

// The PDF literal string for a cp1252 text: parentheses and backslashes escaped, bytes outside
// printable ASCII as octal escapes.
std::string pdf_literal(const std::string& cp1252);

} // namespace w16::spooler
