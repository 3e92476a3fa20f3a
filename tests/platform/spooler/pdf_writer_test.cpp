/*
 * Pages drawn on surfaces are compressed with compress_page, written by write_pdf, and then
 * checked through the poppler tools, through expand_page and by what is left in the folder.
 * write_pdf takes pointers to the compressed images, so these have to outlive the call. The
 * failure tests look at the folder as well as the result, because a failed write may leave no
 * partial file. Each test that writes has a TempDir of its own, so a count of the entries there
 * speaks for that test alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "gdi/surface.h"
#include "spooler/pdf_writer.h"

namespace w16::spooler {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the X's in place, so the template has to be a writable array and not a literal.
// The folder and all in it go when the test's scope ends, also after a failed assertion.
struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/w16-pdf-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Returns the command's standard output. A pipe that cannot be opened gives an empty string, which
// the callers notice as text they do not find.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads a binary PGM (P5) as pdftoppm writes it.
std::vector<uint8_t> read_pgm(const fs::path& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace with >>
    // instead would swallow first pixels whose values happen to be 9 to 13 or 32.
    in.get();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return pixels;
}

// Squares of 5 pixels alternate between black (0) and white (1), starting with black at the top
// left. The last column is solid black: at width 101 it is pixel 100, in the partly used 13th byte
// of a row, so losing the row's odd end would show.
gdi::Surface checkered(int width, int height) {
    gdi::Surface page(width, height, gdi::PixelFormat::Mono1);
    page.fill(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (((x / 5) + (y / 5)) % 2 == 0 || x == width - 1)
                page.set(x, y, 0);
    return page;
}

TEST(PdfWriter, PagesOpenInAStandardReaderWithTheirSizesAndPixels) {
    if (!have("pdfinfo") || !have("pdftoppm"))
        GTEST_SKIP() << "poppler-utils is not installed";
    TempDir dir;
    // The sizes and resolutions give the points checked below: 101 x 50 pixels at 72 dpi are 101 x
    // 50 points, and 60 x 40 pixels at 144 dpi are 30 x 20.
    gdi::Surface mono = checkered(101, 50);
    gdi::Surface colour(60, 40, gdi::PixelFormat::Rgb24);
    colour.fill(0xFF0000);
    fs::path file = dir.path / "0001-LPT1.pdf";
    PdfOptions options;
    // The title holds parentheses, which a PDF string reserves, and a byte above ASCII. pdfinfo is
    // asked for Latin1 so that this byte comes back as the same single byte.
    options.title = "Kestra (Fit) Screen \xBE";
    Result<PdfImage> first = compress_page(mono, 72, 72);
    Result<PdfImage> other = compress_page(colour, 144, 144);
    ASSERT_TRUE(first.ok() && other.ok());
    ASSERT_TRUE(write_pdf(file, {&first.value(), &other.value()}, options).ok());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << "nothing beside the file";

    std::string info = run("pdfinfo -enc Latin1 '" + file.string() + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       101 x 50 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Kestra (Fit) Screen \xBE"), std::string::npos) << info;

    run("pdftoppm -r 144 -f 1 -l 1 -gray '" + file.string() + "' '" + (dir.path / "p").string() +
        "'");
    int width = 0, height = 0;
    std::vector<uint8_t> gray = read_pgm(dir.path / "p-1.pgm", width, height);
    // Rendered at twice the page's resolution, each page pixel is a 2x2 block of the picture.
    ASSERT_EQ(width, 202);
    ASSERT_EQ(height, 100);
    int wrong = 0;
    // One sample is taken from each 2x2 block, its lower right pixel: page pixel (3, 2) is read at
    // row 5, column 7, index 5 * 202 + 7 = 1017. Gray above 127 counts as white, which is 1 on the
    // page.
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            wrong += (gray[static_cast<size_t>((2 * y + 1) * width + 2 * x + 1)] > 127) !=
                     (mono.get(x, y) == 1);
    EXPECT_EQ(wrong, 0);

    std::string second = run("pdfinfo -f 2 -l 2 '" + file.string() + "'");
    EXPECT_NE(second.find("Page    2 size:  30 x 20 pts"), std::string::npos) << second;
}

// The size asked for is added before the test, so a refused request counts too and every later one
// is refused as well. Requests of 1000 and then 100 bytes give true at 1000 and false at 1100.
bool refuse_after_first_kilobyte(void* context, size_t bytes) {
    size_t& written = *static_cast<size_t*>(context);
    written += bytes;
    return written < 1024;
}

TEST(PdfWriter, APageItCannotWriteLeavesNoPartialFile) {
    TempDir dir;
    Result<PdfImage> good = compress_page(checkered(40, 40), 300, 300);
    ASSERT_TRUE(good.ok());
    Result<PdfImage> indexed =
        compress_page(gdi::Surface(40, 40, gdi::PixelFormat::Index8), 300, 300);
    ASSERT_FALSE(indexed.ok());
    EXPECT_EQ(indexed.error().code, ErrorCode::Unsupported);
    fs::path file = dir.path / "0003-LPT1.pdf";
    // The second page is null, so the write has to fail although the first page is good.
    Result<PdfStreamOffsets> result = write_pdf(file, {&good.value(), nullptr}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(PdfWriter, AFullDiskLeavesNoFileBehind) {
    TempDir dir;
    // The page holds 480,000 bytes of pixels that vary from dot to dot, which keeps its stream
    // well above the 1024 bytes the callback allows.
    gdi::Surface page(400, 400, gdi::PixelFormat::Rgb24);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            page.set(x, y, static_cast<uint32_t>(x * 2654435761u ^ y * 40503u));
    Result<PdfImage> image = compress_page(page, 300, 300);
    ASSERT_TRUE(image.ok());
    size_t written = 0;
    PdfOptions options;
    options.may_write = refuse_after_first_kilobyte;
    options.may_write_context = &written;
    fs::path file = dir.path / "0002-LPT1.pdf";
    Result<PdfStreamOffsets> result = write_pdf(file, {&image.value()}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::DiskFull);
    EXPECT_TRUE(fs::is_empty(dir.path));
}

// A page comes back from its stream, kept or read back from the file at its offset, with every
// pixel it had: runs, literals and runs across rows alike.
TEST(PdfWriter, PagesExpandFromTheirStreamsAndTheFileToTheSamePixels) {
    TempDir dir;
    std::vector<gdi::Surface> pages;
    pages.push_back(checkered(101, 50));
    gdi::Surface noise(333, 7, gdi::PixelFormat::Mono1);
    uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // The fixed seed gives the same page on every run. Bit 16 is used because the lowest
            // bit of this generator merely alternates between 0 and 1.
            seed = seed * 1103515245u + 12345u;
            noise.set(x, y, (seed >> 16) & 1);
        }
    pages.push_back(noise);
    // Runs of every length about the coding's limits (2, 3, 127 to 129 bytes and more), inside
    // rows and across them, with literals between.
    gdi::Surface runs(1000, 9, gdi::PixelFormat::Mono1);
    runs.fill(1);
    int x = 0, y = 0;
    // Lengths are in pixels of one bit: 16 and 24 are 2 and 3 bytes, 1016, 1024 and 1032 are 127,
    // 128 and 129. A run is white when its length leaves 1 on division by 3, otherwise black. With
    // the literals the pieces take 8356 of the 9000 pixels, so all of them fit and the rest stays
    // white.
    for (int length : {16, 24, 8, 1016, 1024, 1032, 2000, 5, 9, 17, 3000, 1, 2, 3, 4}) {
        for (int i = 0; i < length && y < runs.height(); ++i) {
            runs.set(x, y, (length % 3) & 1);
            if (++x == runs.width())
                x = 0, ++y;
        }
        // Thirteen mixed pixels part the runs; after a length of 16 they go 0, 1, 0, 1, 1 and
        // repeat. As 13 is no multiple of 8, they also shift where the next run starts within a
        // byte.
        for (int i = 0; i < 13 && y < runs.height(); ++i) {
            runs.set(x, y, (i * 7 + length) % 5 > 1);
            if (++x == runs.width())
                x = 0, ++y;
        }
    }
    pages.push_back(runs);
    gdi::Surface colour(37, 11, gdi::PixelFormat::Rgb24);
    colour.fill(0xFFFFFF);
    for (int x = 0; x < 37; ++x)
        colour.set(x, x % 11, 0x123456u * static_cast<uint32_t>(x + 1) & 0xFFFFFF);
    pages.push_back(colour);

    std::vector<PdfImage> images;
    for (const gdi::Surface& page : pages) {
        Result<PdfImage> image = compress_page(page, 300, 300);
        ASSERT_TRUE(image.ok());
        images.push_back(std::move(image.value()));
    }
    // The pointers are taken only once images has stopped growing, since a push_back could move
    // its elements and leave them dangling.
    std::vector<const PdfImage*> order;
    for (const PdfImage& image : images)
        order.push_back(&image);
    fs::path file = dir.path / "pages.pdf";
    Result<PdfStreamOffsets> offsets = write_pdf(file, order, {});
    ASSERT_TRUE(offsets.ok());
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        Result<gdi::Surface> kept = expand_page(images[i], images[i].stream);
        ASSERT_TRUE(kept.ok());
        ASSERT_EQ(kept->width(), pages[i].width());
        ASSERT_EQ(kept->height(), pages[i].height());
        int wrong = 0;
        for (int y = 0; y < kept->height(); ++y)
            for (int x = 0; x < kept->width(); ++x)
                wrong += kept->get(x, y) != pages[i].get(x, y);
        EXPECT_EQ(wrong, 0);
        // offsets has one entry per page in the order given to write_pdf, so index i names the
        // same page in pages, images and offsets.
        auto at = reinterpret_cast<const uint8_t*>(bytes.data()) + offsets.value()[i];
        Result<gdi::Surface> read = expand_page(images[i], {at, images[i].stream.size()});
        ASSERT_TRUE(read.ok());
        // Pixel (5, 3) lies inside every page, the smallest sides being 37 wide and 7 high.
        EXPECT_EQ(read->get(5, 3), pages[i].get(5, 3));
    }
    std::vector<uint8_t> broken = images[0].stream;
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(expand_page(images[0], broken).ok());
    // The stream carries 101 x 50 = 5050 pixels, while the image describes 333 x 7 = 2331.
    EXPECT_FALSE(expand_page(images[1], images[0].stream).ok()) << "another page's stream";
}

TEST(PdfWriter, AFileThatMustNotBeReplacedIsLeftAsItWas) {
    TempDir dir;
    fs::path file = dir.path / "0001-LPT1.pdf";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // write_pdf looks at the file.
    std::ofstream(file) << "an earlier job";
    Result<PdfImage> image = compress_page(checkered(40, 40), 300, 300);
    ASSERT_TRUE(image.ok());
    PdfOptions options;
    options.keep_existing = true;
    Result<PdfStreamOffsets> result = write_pdf(file, {&image.value()}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::AlreadyExists);
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "an earlier job");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(PdfWriter, LiteralStringsEscapeWhatPdfReserves) {
    EXPECT_EQ(pdf_literal("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
    // Bytes that are not printable become three octal digits: 0xBE is 190, or 276 in octal, and a
    // newline is 012. Keeping the leading zero stops a digit that follows from being read as part
    // of the escape.
    EXPECT_EQ(pdf_literal("\xBE\n"), "(\\276\\012)");
}

} // namespace
} // namespace w16::spooler
