// One whole print job: a 640x480 8-bit picture stretched with StretchDIBits onto a 300 dpi
// Letter page (2400 x 3150) of the office laser and spooled to a PDF file, beside ImageMagick
// scaling the same BMP to the same size into a PNG, in the same run. The ratio of the two
// times is the figure to watch. A monochrome page of text compressed as a page ends, with the
// run-length pass and deflate of the PDF writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/device_context.h"
#include "session/automation.h"
#include "spooler/pdf_writer.h"
#include "spooler/spooler.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"
#include "w16/api_print.h"
#include "w16/api_text.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 640, kHeight = 480;

// A picture with smooth ramps and hard edges, in 256 colours.
struct Picture {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    std::vector<uint8_t> bits;
    Picture() {
        header = {40, kWidth, kHeight, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i)
            colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                         static_cast<BYTE>((i * 7) & 0xFF), 0};
        bits.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                bits[static_cast<size_t>(y) * kWidth + x] =
                    static_cast<uint8_t>((x / 40 + y / 40) % 2 ? x * 255 / kWidth : y / 2);
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
    void write_bmp(const fs::path& path) const {
        BITMAPFILEHEADER file{0x4D42, 0, 0, 0, 14 + 40 + 1024};
        file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(colors), sizeof colors);
        out.write(reinterpret_cast<const char*>(bits.data()),
                  static_cast<std::streamsize>(bits.size()));
    }
};

void BM_PrintJobToPdf(benchmark::State& state) {
    w16::Automation automation;
    Picture picture;
    for (auto _ : state) {
        HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr);
        Escape(dc, STARTDOC, 5, "Bench", nullptr);
        StretchDIBits(dc, 0, 0, 2400, 3150, 0, 0, kWidth, kHeight, picture.bits.data(),
                      picture.info(), DIB_RGB_COLORS, SRCCOPY);
        Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        short result = Escape(dc, ENDDOC, 0, nullptr, nullptr);
        DeleteDC(dc);
        if (result <= 0)
            state.SkipWithError("the job did not print");
    }
    state.counters["jobs"] =
        static_cast<double>(automation.session().component<w16::spooler::Spooler>().jobs().size());
}
BENCHMARK(BM_PrintJobToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickScaleToPng(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "w16-print-bench";
    fs::create_directories(dir);
    Picture().write_bmp(dir / "in.bmp");
    std::string command = "convert-im6.q16 '" + (dir / "in.bmp").string() +
                          "' -filter point -resize 2400x3150! '" + (dir / "out.png").string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert-im6.q16 failed");
    fs::remove_all(dir);
}
BENCHMARK(BM_ImageMagickScaleToPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory since the last reset, in MiB (VmHWM, which writing 5 to clear_refs
// resets to the current size).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// A text document of many pages on the laser: 60 lines a page, each page ended as a program
// prints it. Pages are compressed as they end and only the compressed page is kept, so the
// peak stays near one raw page whatever the page count.
void BM_TextJobToPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    w16::Automation automation;
    auto& spooler = automation.session().component<w16::spooler::Spooler>();
    double peak = 0, base = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(automation.directory() / "spool");
        reset_peak();
        base = peak_mib();
        state.ResumeTiming();
        HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr);
        DOCINFO info{sizeof(DOCINFO), "Bench text", nullptr};
        StartDoc(dc, &info);
        const char line[] =
            "The quick brown fox jumps over the lazy dog, and then some more words.";
        for (int page = 0; page < pages; ++page) {
            StartPage(dc);
            for (int row = 0; row < 60; ++row)
                TextOut(dc, 150, 150 + row * 50, line, sizeof line - 1);
            EndPage(dc);
        }
        short result = static_cast<short>(EndDoc(dc));
        DeleteDC(dc);
        if (result <= 0)
            state.SkipWithError("the job did not print");
        peak = std::max(peak, peak_mib() - base);
    }
    state.counters["peak_MiB_over_start"] = peak;
    state.counters["jobs"] = static_cast<double>(spooler.jobs().size());
}
BENCHMARK(BM_TextJobToPdf)->Arg(1)->Arg(189)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 300 dpi Letter page of 60 lines of text in the printer's device face.
void BM_CompressMonochromePage(benchmark::State& state) {
    w16::Session session("/nonexistent");
    w16::SessionScope scope(session);
    w16::gdi::Surface page(2550, 3300, w16::gdi::PixelFormat::Mono1);
    page.fill(1);
    w16::gdi::DeviceCaps caps = w16::gdi::DeviceCaps::printer(
        2550, 3300, 300, 300, w16::gdi::PixelFormat::Mono1, w16::gdi::DeviceCaps::Banding::No);
    HDC dc = w16::gdi::add_device_context(
        session,
        std::make_unique<w16::gdi::DeviceContext>(session, w16::gdi::DcKind::Printer, caps, &page));
    const char line[] = "The quick brown fox jumps over the lazy dog, and then some more words.";
    for (int row = 0; row < 60; ++row)
        TextOut(dc, 150, static_cast<short>(150 + row * 50), line, sizeof line - 1);
    DeleteDC(dc);
    size_t bytes = 0;
    for (auto _ : state) {
        w16::Result<w16::spooler::PdfImage> image = w16::spooler::compress_page(page, 300, 300);
        if (!image.ok()) {
            state.SkipWithError("the page did not compress");
            break;
        }
        bytes = image->stream.size();
    }
    state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompressMonochromePage)->Unit(benchmark::kMillisecond);

} // namespace
