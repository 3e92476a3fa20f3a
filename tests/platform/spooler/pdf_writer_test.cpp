#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gdi/surface.h"
#include "spooler/pdf_writer.h"

namespace w16::spooler {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/w16-pdf-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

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
    in.get();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return pixels;
}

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
    gdi::Surface mono = checkered(101, 50);
    gdi::Surface colour(60, 40, gdi::PixelFormat::Rgb24);
    colour.fill(0xFF0000);
    fs::path file = dir.path / "0001-LPT1.pdf";
    PdfOptions options;
    options.title = "Kestra (Fit) Screen \xBE";
    options.compression_level = 1;
    ASSERT_TRUE(write_pdf(file, {{&mono, 72, 72}, {&colour, 144, 144}}, options).ok());
    EXPECT_FALSE(fs::exists(dir.path / "0001-LPT1.pdf.part"));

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
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            wrong += (gray[static_cast<size_t>((2 * y + 1) * width + 2 * x + 1)] > 127) !=
                     (mono.get(x, y) == 1);
    EXPECT_EQ(wrong, 0);

    std::string second = run("pdfinfo -f 2 -l 2 '" + file.string() + "'");
    EXPECT_NE(second.find("Page    2 size:  30 x 20 pts"), std::string::npos) << second;
}

bool refuse_after_first_kilobyte(void* context, size_t bytes) {
    size_t& written = *static_cast<size_t*>(context);
    written += bytes;
    return written < 1024;
}

TEST(PdfWriter, APageItCannotWriteLeavesNoPartialFile) {
    TempDir dir;
    gdi::Surface good = checkered(40, 40);
    gdi::Surface indexed(40, 40, gdi::PixelFormat::Index8);
    fs::path file = dir.path / "0003-LPT1.pdf";
    // The second page fails after the first has been written into the partial file.
    Result<void> result = write_pdf(file, {{&good, 300, 300}, {&indexed, 300, 300}}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::Unsupported);
    EXPECT_TRUE(fs::is_empty(dir.path));
    result = write_pdf(file, {{&good, 300, 300}, {nullptr, 300, 300}}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(PdfWriter, AFullDiskLeavesNoFileBehind) {
    TempDir dir;
    gdi::Surface page = checkered(400, 400);
    size_t written = 0;
    PdfOptions options;
    options.may_write = refuse_after_first_kilobyte;
    options.may_write_context = &written;
    options.compression_level = 0;
    fs::path file = dir.path / "0002-LPT1.pdf";
    Result<void> result = write_pdf(file, {{&page, 300, 300}}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::DiskFull);
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(PdfWriter, LiteralStringsEscapeWhatPdfReserves) {
    EXPECT_EQ(pdf_literal("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
    EXPECT_EQ(pdf_literal("\xBE\n"), "(\\276\\012)");
}

} // namespace
} // namespace w16::spooler
