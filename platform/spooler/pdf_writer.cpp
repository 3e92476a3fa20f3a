#include "spooler/pdf_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <zlib.h>

#include "gdi/surface.h"

namespace w16::spooler {

namespace {

// One page's pixels as PDF image rows: 1 bit per pixel packed to bytes (the surface pads rows to
// words), or RGB bytes (the surface keeps blue first).
std::vector<uint8_t> image_rows(const gdi::Surface& surface) {
    std::vector<uint8_t> out;
    int w = surface.width();
    int h = surface.height();
    if (surface.format() == gdi::PixelFormat::Mono1) {
        size_t row_bytes = (static_cast<size_t>(w) + 7) / 8;
        out.resize(row_bytes * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(out.data() + row_bytes * static_cast<size_t>(y), surface.row(y), row_bytes);
        return out;
    }
    out.resize(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
    uint8_t* dst = out.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = surface.row(y);
        for (int x = 0; x < w; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return out;
}

Result<std::vector<uint8_t>> deflate(const std::vector<uint8_t>& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        return Error{ErrorCode::OutOfMemory, "the page could not be compressed"};
    out.resize(size);
    return out;
}

class PdfFile {
public:
    PdfFile(FILE* file, const PdfOptions& options) : m_file(file), m_options(options) {}

    bool write(const void* data, size_t size) {
        if (!m_ok)
            return false;
        if (m_options.may_write && !m_options.may_write(m_options.may_write_context, size))
            m_ok = false;
        else if (std::fwrite(data, 1, size, m_file) != size)
            m_ok = false;
        m_offset += size;
        return m_ok;
    }
    bool write(const std::string& text) { return write(text.data(), text.size()); }

    // Starts object `number` (numbered from 1) and records where it begins.
    void begin_object(size_t number) {
        if (m_offsets.size() < number)
            m_offsets.resize(number, 0);
        m_offsets[number - 1] = m_offset;
        write(std::to_string(number) + " 0 obj\n");
    }

    void finish(size_t root, size_t info) {
        size_t xref = m_offset;
        write("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
        char line[32];
        for (size_t offset : m_offsets) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            write(line);
        }
        write("trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " +
              std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n");
    }

    bool ok() const { return m_ok; }

private:
    FILE* m_file;
    const PdfOptions& m_options;
    size_t m_offset = 0;
    std::vector<size_t> m_offsets;
    bool m_ok = true;
};

std::string points(int pixels, int dpi) {
    // Page sizes in points (1/72 inch) with two decimals.
    double value = static_cast<double>(pixels) * 72.0 / (dpi > 0 ? dpi : 72);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

std::string pdf_literal(const std::string& cp1252) {
    std::string out = "(";
    for (unsigned char c : cp1252) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += ')';
    return out;
}

Result<void> write_pdf(const std::filesystem::path& path, const std::vector<PdfPage>& pages,
                       const PdfOptions& options) {
    std::filesystem::path aside = path;
    aside += ".part";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(aside.c_str(), "wb"), &std::fclose);
    if (!file)
        return Error{ErrorCode::IoError, "the spool file could not be created"};

    // Every way out before the rename takes the partial file away again.
    std::error_code ignored_error;
    PdfFile pdf(file.get(), options);
    pdf.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");

    // Objects: 1 catalog, 2 page tree, 3 info, then per page: page, content, image.
    size_t page_count = pages.size();
    std::string kids;
    for (size_t i = 0; i < page_count; ++i)
        kids += std::to_string(4 + 3 * i) + " 0 R ";

    pdf.begin_object(1);
    pdf.write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    pdf.begin_object(2);
    pdf.write("<< /Type /Pages /Count " + std::to_string(page_count) + " /Kids [ " + kids +
              "] >>\nendobj\n");
    pdf.begin_object(3);
    pdf.write("<< /Title " + pdf_literal(options.title) + " /Producer (w16 spooler) >>\nendobj\n");

    for (size_t i = 0; i < page_count && pdf.ok(); ++i) {
        const PdfPage& page = pages[i];
        if (!page.surface) {
            file.reset();
            std::filesystem::remove(aside, ignored_error);
            return Error{ErrorCode::InvalidArgument, "a page has no surface"};
        }
        const gdi::Surface& surface = *page.surface;
        bool mono = surface.format() == gdi::PixelFormat::Mono1;
        if (!mono && surface.format() != gdi::PixelFormat::Rgb24) {
            file.reset();
            std::filesystem::remove(aside, ignored_error);
            return Error{ErrorCode::Unsupported, "pages are monochrome or 24-bit"};
        }
        size_t page_object = 4 + 3 * i;
        std::string width = points(surface.width(), page.dpi_x);
        std::string height = points(surface.height(), page.dpi_y);

        pdf.begin_object(page_object);
        pdf.write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
                  "] /Resources << /XObject << /Im0 " + std::to_string(page_object + 2) +
                  " 0 R >> >> /Contents " + std::to_string(page_object + 1) + " 0 R >>\nendobj\n");

        std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
        pdf.begin_object(page_object + 1);
        pdf.write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                  "endstream\nendobj\n");

        Result<std::vector<uint8_t>> packed =
            deflate(image_rows(surface), options.compression_level);
        if (!packed) {
            file.reset();
            std::filesystem::remove(aside, ignored_error);
            return packed.error();
        }
        pdf.begin_object(page_object + 2);
        pdf.write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(surface.width()) +
                  " /Height " + std::to_string(surface.height()) +
                  (mono ? " /ColorSpace /DeviceGray /BitsPerComponent 1"
                        : " /ColorSpace /DeviceRGB /BitsPerComponent 8") +
                  " /Filter /FlateDecode /Length " + std::to_string(packed->size()) +
                  " >>\nstream\n");
        pdf.write(packed->data(), packed->size());
        pdf.write("\nendstream\nendobj\n");
    }
    pdf.finish(1, 3);

    bool flushed = std::fflush(file.get()) == 0;
    file.reset();
    std::error_code ignored;
    if (!pdf.ok() || !flushed) {
        std::filesystem::remove(aside, ignored);
        return Error{ErrorCode::DiskFull, "the spool file could not be written"};
    }
    std::error_code renamed;
    std::filesystem::rename(aside, path, renamed);
    if (renamed) {
        std::filesystem::remove(aside, ignored);
        return Error{ErrorCode::IoError, "the spool file could not be put in place"};
    }
    return {};
}

} // namespace w16::spooler
