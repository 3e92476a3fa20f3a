/*
 * Turns page surfaces into compressed images, images into a PDF, and a stored stream back into a
 * surface. compress_page packs the pixels, run-length codes them when monochrome and deflates
 * them; expand_page undoes those steps in reverse, so the two must change together. write_pdf and
 * pdf_bytes both run write_document over a PdfSink, which counts offsets and remembers a failure,
 * so the layout is the same on disk and in memory. The offsets they return let a caller drop a
 * page's stream and read it back from the finished document.
 */
#include "spooler/pdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "gdi/surface.h"
#include "kernel/host_file.h"
#include "kernel/leftovers.h"

namespace w16::spooler {

namespace {

constexpr uint8_t kRunEnd = 128; // the run-length stream's end of data

size_t mono_row_bytes(int width) {
    return (static_cast<size_t>(width) + 7) / 8;
}

// The size of the uncompressed rows, without the surface's padding. A 2550 x 3300 page takes 319 *
// 3300 = 1,052,700 bytes as monochrome and 2550 * 3 * 3300 = 25,245,000 as colour.
size_t image_bytes(const PdfImage& image) {
    size_t rows = static_cast<size_t>(image.height);
    return image.mono ? mono_row_bytes(image.width) * rows
                      : static_cast<size_t>(image.width) * 3 * rows;
}

// One page's pixels as PDF image rows into `out`: 1 bit per pixel packed to bytes (the surface
// pads rows to words), or RGB bytes (the surface keeps blue first).
void image_rows(const gdi::Surface& surface, std::vector<uint8_t>& out) {
    int w = surface.width();
    int h = surface.height();
    if (surface.format() == gdi::PixelFormat::Mono1) {
        size_t row_bytes = mono_row_bytes(w);
        out.resize(row_bytes * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(out.data() + row_bytes * static_cast<size_t>(y), surface.row(y), row_bytes);
        return;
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
}

// The length of the run of p[i]'s value from i on, at most `limit` bytes: eight bytes a step.
size_t run_from(const uint8_t* p, size_t i, size_t limit) {
    // The multiplication copies the value into all eight bytes: 0x41 gives 0x4141414141414141. XOR
    // with a loaded word then leaves zero bytes where the data matches.
    const uint64_t same = 0x0101010101010101u * p[i];
    // p[i] itself is the first byte of the run, so limit must be at least 1; run_length calls only
    // while i < n.
    size_t run = 1;
    for (; run + 8 <= limit; run += 8) {
        uint64_t word;
        std::memcpy(&word, p + i + run, 8);
        // The lowest set bit lies in the first byte that differs, as the word is little-endian.
        // Bit 19 shifted right by 3 gives byte 2, so two more bytes belong to the run.
        if (uint64_t differ = word ^ same)
            return run + static_cast<size_t>(__builtin_ctzll(differ) >> 3);
    }
    while (run < limit && p[i + run] == p[i])
        ++run;
    return run;
}

// How far a literal from i goes: up to where three equal bytes start, where a run costs less,
// and at most 128 bytes. Eight starting places a step.
size_t literal_from(const uint8_t* p, size_t i, size_t n) {
    const size_t end = std::min(n, i + 128);
    size_t k = i;
    // The third load reads up to p[k + 9], hence k + 10 <= n. k may step past end, since only the
    // data's size bounds the loads; the result is cut back to end.
    for (; k < end && k + 10 <= n; k += 8) {
        uint64_t a, b, c;
        std::memcpy(&a, p + k, 8);
        std::memcpy(&b, p + k + 1, 8);
        std::memcpy(&c, p + k + 2, 8);
        // A zero byte where a byte equals the two after it; the lowest one is found exactly.
        uint64_t x = (a ^ b) | (a ^ c);
        // Subtracting 1 makes a zero byte borrow and sets its top bit; ~x drops bytes whose top
        // bit was set already. A borrow can only disturb bytes above the first zero, so the lowest
        // mark is true. For A B B B the first mark is at byte 1, and the literal is one byte long.
        if (uint64_t zero = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u)
            return std::min(k + static_cast<size_t>(__builtin_ctzll(zero) >> 3), end) - i;
    }
    // The tail, where ten bytes no longer fit. With fewer than two bytes after k no run of three
    // can start, so the last bytes stay in the literal.
    for (; k < end; ++k)
        if (k + 2 < n && p[k] == p[k + 1] && p[k] == p[k + 2])
            break;
    return std::min(k, end) - i;
}

// The run-length coding the PDF RunLengthDecode filter reads: a length byte 0-127 copies that
// many plus one bytes, 129-255 repeats the next byte 257 minus it times, 128 ends the data.
// Runs of two or more are runs; a literal goes on until a run of three starts.
std::vector<uint8_t> run_length(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() / 8 + 16);
    const uint8_t* p = data.data();
    size_t n = data.size();
    size_t i = 0;
    while (i < n) {
        // A length byte can express at most 128 repeats, so a longer run is split: 300 equal bytes
        // become runs of 128, 128 and 44.
        size_t run = run_from(p, i, std::min<size_t>(128, n - i));
        if (run >= 2) {
            // A run of 2 is written as 255 and a run of 128 as 129, so a run never produces the
            // end mark.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        // Here p[i] differs from the next byte or is the last one, so no run of three starts at i
        // and the literal has at least one byte. A length of zero would wrap below and stop the
        // loop from advancing.
        size_t length = literal_from(p, i, n);
        out.push_back(static_cast<uint8_t>(length - 1));
        out.insert(out.end(), p + i, p + i + length);
        i += length;
    }
    out.push_back(kRunEnd);
    return out;
}

// Decodes what run_length writes: 00 41 FE 42 80 gives 41 42 42 42. False when a count reaches
// past the input or the output, or when the rows come out short; `out` may then be partly filled.
// Input without the end mark passes if it fills the output exactly.
bool expand_run_length(std::span<const uint8_t> in, uint8_t* out, size_t size) {
    size_t i = 0, o = 0;
    while (i < in.size()) {
        uint8_t length = in[i++];
        if (length == kRunEnd)
            break;
        if (length < 128) {
            size_t count = static_cast<size_t>(length) + 1;
            if (i + count > in.size() || o + count > size)
                return false;
            std::memcpy(out + o, in.data() + i, count);
            i += count;
            o += count;
        } else {
            size_t count = 257 - static_cast<size_t>(length);
            if (i >= in.size() || o + count > size)
                return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    return o == size;
}

Result<std::vector<uint8_t>> deflate(const std::vector<uint8_t>& data, int level) {
    // compressBound gives the largest size the result can have, so compress2 has room enough; it
    // then replaces size with the number of bytes written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        return Error{ErrorCode::OutOfMemory, "the page could not be compressed"};
    // The page is kept as long as its job: it holds its own bytes, not the worst case's.
    out.resize(size);
    out.shrink_to_fit();
    return out;
}

// Inflates exactly `size` bytes; false when the stream gives more, fewer or is broken.
bool inflate_exactly(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t size) {
    out.resize(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(size);
    // Z_FINISH expects the whole stream in one call, which works because the output size is known.
    // A longer stream runs out of room before Z_STREAM_END; a shorter one ends early and fails the
    // total_out test.
    int status = inflate(&z, Z_FINISH);
    bool whole = status == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return whole;
}

// Filters are applied from left to right when the PDF is read, so this is the reverse of the
// coding order in compress_page: inflate first, then expand the runs.
const char* filter_of(const PdfImage& image) {
    return image.mono ? "[/FlateDecode /RunLengthDecode]" : "/FlateDecode";
}

// The file's bytes go to a host file or to memory; offsets are counted the same either way.
class PdfSink {
public:
    // With `memory` set the file is not touched and may be null. The sink owns neither of them and
    // keeps a reference to the options, so whatever it uses must outlive it.
    PdfSink(FILE* file, std::string* memory, const PdfOptions& options)
        : m_file(file), m_memory(memory), m_options(options) {}

    // The first refusal or short write clears m_ok for good, and later calls write nothing.
    // Callers may therefore chain writes and test ok() once at the end.
    bool write(const void* data, size_t size) {
        if (!m_ok)
            return false;
        if (m_options.may_write && !m_options.may_write(m_options.may_write_context, size))
            m_ok = false;
        else if (m_memory)
            m_memory->append(static_cast<const char*>(data), size);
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
        // Taken before the object's header goes out, because the xref table must point at the
        // object number. The 15 bytes of the file header put object 1 at offset 15.
        m_offsets[number - 1] = m_offset;
        write(std::to_string(number) + " 0 obj\n");
    }

    void finish(size_t root, size_t info) {
        // Must come last, as only objects begun by now are listed. Size also counts the free entry
        // 0: a one-page file has objects 1 to 6 and a Size of 7.
        size_t xref = m_offset;
        write("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
        char line[32];
        for (size_t offset : m_offsets) {
            // An entry is exactly 20 bytes with its space and newline, so that a reader can find
            // one by its number. Offset 15 becomes 0000000015.
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            write(line);
        }
        write("trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " +
              std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n");
    }

    size_t offset() const { return m_offset; }
    bool ok() const { return m_ok; }

private:
    FILE* m_file;
    std::string* m_memory;
    const PdfOptions& m_options;
    size_t m_offset = 0;
    std::vector<size_t> m_offsets;
    bool m_ok = true;
};

// At 300 dots per inch, 2550 pixels make 612 points. A resolution of zero or less counts as 72,
// one point to a pixel, which also avoids a division by zero.
double points_of(int pixels, int dpi) {
    return static_cast<double>(pixels) * 72.0 / (dpi > 0 ? dpi : 72);
}

// Page sizes in points (1/72 inch) with two decimals.
std::string points_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string points(int pixels, int dpi) {
    return points_text(points_of(pixels, dpi));
}

Result<PdfStreamOffsets> write_document(PdfSink& pdf, const std::vector<const PdfImage*>& pages,
                                        const PdfOptions& options) {
    // Checked before the first write, so a bad page produces no output. A page whose stream was
    // already let go is refused here too.
    for (const PdfImage* page : pages)
        if (!page || page->width <= 0 || page->height <= 0 || page->stream.empty())
            return Error{ErrorCode::InvalidArgument, "a page has no image"};

    pdf.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Objects: 1 catalog, 2 page tree, 3 info, then per page: page, content, image.
    size_t page_count = pages.size();
    std::string kids;
    // Object numbers are fixed in advance, so the page tree can name pages that come later. The
    // second page gets objects 7, 8 and 9.
    for (size_t i = 0; i < page_count; ++i)
        kids += std::to_string(4 + 3 * i) + " 0 R ";

    pdf.begin_object(1);
    pdf.write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    pdf.begin_object(2);
    pdf.write("<< /Type /Pages /Count " + std::to_string(page_count) + " /Kids [ " + kids +
              "] >>\nendobj\n");
    pdf.begin_object(3);
    pdf.write("<< /Title " + pdf_literal(options.title) + " /Producer (w16 spooler) >>\nendobj\n");

    PdfStreamOffsets offsets;
    for (size_t i = 0; i < page_count && pdf.ok(); ++i) {
        const PdfImage& page = *pages[i];
        size_t page_object = 4 + 3 * i;
        std::string width = points(page.width, page.dpi_x);
        std::string height = points(page.height, page.dpi_y);
        std::string box = width + " " + height, at = "0 0";
        if (options.sheet_width > 0 && options.sheet_height > 0) {
            double w = points_of(page.width, page.dpi_x), h = points_of(page.height, page.dpi_y);
            // A sheet smaller than the image grows to the image's size, so the margins below
            // cannot be negative.
            double sheet_w = std::max(options.sheet_width, w);
            double sheet_h = std::max(options.sheet_height, h);
            box = points_text(sheet_w) + " " + points_text(sheet_h);
            // Half of the spare space goes on each side: an image of 576 x 756 points on a 612 x
            // 792 sheet starts at 18 18.
            at = points_text((sheet_w - w) / 2) + " " + points_text((sheet_h - h) / 2);
        }

        pdf.begin_object(page_object);
        pdf.write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box +
                  "] /Resources << /XObject << /Im0 " + std::to_string(page_object + 2) +
                  " 0 R >> >> /Contents " + std::to_string(page_object + 1) + " 0 R >>\nendobj\n");

        // A PDF image fills a unit square, so cm scales it to its size in points and moves it to
        // `at`; q and Q confine that change. The final newline is counted in Length.
        std::string content = "q " + width + " 0 0 " + height + " " + at + " cm /Im0 Do Q\n";
        pdf.begin_object(page_object + 1);
        pdf.write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                  "endstream\nendobj\n");

        pdf.begin_object(page_object + 2);
        pdf.write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) +
                  " /Height " + std::to_string(page.height) +
                  (page.mono ? " /ColorSpace /DeviceGray /BitsPerComponent 1"
                             : " /ColorSpace /DeviceRGB /BitsPerComponent 8") +
                  " /Filter " + filter_of(page) + " /Length " + std::to_string(page.stream.size()) +
                  " >>\nstream\n");
        // Taken after the dictionary and the stream keyword, so it points at the first compressed
        // byte. Nothing may be written between this line and the stream.
        offsets.push_back(pdf.offset());
        pdf.write(page.stream.data(), page.stream.size());
        pdf.write("\nendstream\nendobj\n");
    }
    // After a failed write this adds nothing, and the test below reports it. A refusal by
    // may_write and a failed fwrite both come out as DiskFull.
    pdf.finish(1, 3);
    if (!pdf.ok())
        return Error{ErrorCode::DiskFull, "the spool file could not be written"};
    return offsets;
}

} // namespace

Result<PdfImage> compress_page(const gdi::Surface& page, int dpi_x, int dpi_y, int level) {
    bool mono = page.format() == gdi::PixelFormat::Mono1;
    if (!mono && page.format() != gdi::PixelFormat::Rgb24)
        return Error{ErrorCode::Unsupported, "pages are monochrome or 24-bit"};
    if (page.empty())
        return Error{ErrorCode::InvalidArgument, "a page has no pixels"};
    PdfImage image;
    image.width = page.width();
    image.height = page.height();
    image.mono = mono;
    image.dpi_x = dpi_x;
    image.dpi_y = dpi_y;
    // A monochrome page's rows go through one buffer that the next page uses again: a fresh
    // megabyte for every page cost more in page faults than coding it. A colour page's rows,
    // many times larger, are not kept.
    thread_local std::vector<uint8_t> mono_rows;
    std::vector<uint8_t> colour_rows;
    std::vector<uint8_t>& rows = mono ? mono_rows : colour_rows;
    image_rows(page, rows);
    Result<std::vector<uint8_t>> packed = deflate(mono ? run_length(rows) : rows, level);
    if (!packed)
        return packed.error();
    image.stream = std::move(packed.value());
    return image;
}

Result<gdi::Surface> expand_page(const PdfImage& image, std::span<const uint8_t> stream) {
    if (image.width <= 0 || image.height <= 0)
        return Error{ErrorCode::BadFormat, "the page has no size"};
    size_t size = image_bytes(image);
    std::vector<uint8_t> rows;
    if (image.mono) {
        // Runs of white take two bytes each, so the coded rows are rarely bigger than the rows;
        // the bound only keeps a broken stream from growing without limit.
        std::vector<uint8_t> coded;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return Error{ErrorCode::OutOfMemory, "the page could not be expanded"};
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = static_cast<uInt>(stream.size());
        // A literal of 128 bytes costs 129, so the coding grows by about one byte in 128 at worst,
        // plus the end mark. For 1,052,700 bytes of rows the limit is 1,069,212.
        size_t limit = size + size / 64 + 64;
        int status = Z_OK;
        // Each turn offers up to 65,536 more bytes of room. A stream cut short ends the loop with
        // an error status, and one that hits the limit unfinished leaves Z_OK; neither is
        // Z_STREAM_END, so both are refused below.
        while (status == Z_OK && coded.size() < limit) {
            size_t at = coded.size();
            coded.resize(std::min(limit, at + 65536));
            z.next_out = coded.data() + at;
            z.avail_out = static_cast<uInt>(coded.size() - at);
            status = inflate(&z, Z_NO_FLUSH);
            coded.resize(coded.size() - z.avail_out);
        }
        inflateEnd(&z);
        rows.resize(size);
        if (status != Z_STREAM_END || !expand_run_length(coded, rows.data(), size))
            return Error{ErrorCode::BadFormat, "the page's stream is broken"};
    } else if (!inflate_exactly(stream, rows, size)) {
        return Error{ErrorCode::BadFormat, "the page's stream is broken"};
    }

    gdi::Surface surface(image.width, image.height,
                         image.mono ? gdi::PixelFormat::Mono1 : gdi::PixelFormat::Rgb24);
    if (image.mono) {
        size_t row_bytes = mono_row_bytes(image.width);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(surface.row(y), rows.data() + row_bytes * static_cast<size_t>(y),
                        row_bytes);
        return surface;
    }
    const uint8_t* src = rows.data();
    for (int y = 0; y < image.height; ++y) {
        uint8_t* dst = surface.row(y);
        for (int x = 0; x < image.width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return surface;
}

std::string pdf_literal(const std::string& cp1252) {
    std::string out = "(";
    for (unsigned char c : cp1252) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char octal[8];
            // Always three digits, so a digit that follows is not read as part of the escape: byte
            // 5 before the character 1 gives \0051.
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += ')';
    return out;
}

Result<PdfStreamOffsets> pdf_bytes(const std::vector<const PdfImage*>& pages,
                                   const PdfOptions& options, std::string& out) {
    // The sink appends straight to `out`, so it is emptied first, and again after a failure: the
    // caller gets a whole document or nothing.
    out.clear();
    PdfSink sink(nullptr, &out, options);
    Result<PdfStreamOffsets> written = write_document(sink, pages, options);
    if (!written)
        out.clear();
    return written;
}

Result<PdfStreamOffsets> write_pdf(const std::filesystem::path& path,
                                   const std::vector<const PdfImage*>& pages,
                                   const PdfOptions& options) {
    std::filesystem::path aside = part_file_for(path);
    // O_TRUNC empties a part file left by an earlier try, and O_NOFOLLOW makes the open fail when
    // that name is a symbolic link.
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return Error{errno == ENOSPC || errno == EDQUOT ? ErrorCode::DiskFull : ErrorCode::IoError,
                     "the spool file could not be created"};
    // From here the FILE owns fd and closes it. If fdopen fails nothing has taken fd over, so it
    // is closed by hand.
    std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "wb"), &std::fclose);
    if (!file) {
        ::close(fd);
        ::unlink(aside.c_str());
        return Error{ErrorCode::OutOfMemory, "the spool file could not be created"};
    }

    // Every way out before the rename takes the partial file away again.
    PdfSink sink(file.get(), nullptr, options);
    Result<PdfStreamOffsets> written = write_document(sink, pages, options);
    // fflush comes first because a sync reaches only what the kernel already has, not the C
    // library's buffer.
    bool flushed = written && std::fflush(file.get()) == 0 && host_file::sync(fd);
    // release() keeps the unique_ptr from closing the file a second time. The file is closed even
    // after a failure, and the result counts because fclose can report a late write error.
    bool closed = std::fclose(file.release()) == 0;
    if (!written || !flushed || !closed) {
        ::unlink(aside.c_str());
        if (!written)
            return written.error();
        return Error{ErrorCode::DiskFull, "the spool file could not be written"};
    }
    host_file::Replace replace =
        options.keep_existing ? host_file::Replace::Never : host_file::Replace::Existing;
    // EEXIST is kept apart from other errors so that a caller with keep_existing set can pick
    // another name, as Spooler::deliver_to_port does.
    if (int error = host_file::put_in_place(aside, path, replace); error != 0) {
        ::unlink(aside.c_str());
        if (error == EEXIST)
            return Error{ErrorCode::AlreadyExists, "a spool file of that name is there"};
        return Error{ErrorCode::IoError, "the spool file could not be put in place"};
    }
    return written;
}

} // namespace w16::spooler
