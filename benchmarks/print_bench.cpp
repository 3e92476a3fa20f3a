// One whole print job: a 640x480 8-bit picture stretched with StretchDIBits onto a 300 dpi
// Letter page (2400 x 3150) of the office laser and spooled to a PDF file, beside ImageMagick
// scaling the same BMP to the same size into a PNG, in the same run. The ratio of the two
// times is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "session/automation.h"
#include "spooler/spooler.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"
#include "w16/api_print.h"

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

} // namespace
