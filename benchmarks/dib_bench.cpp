// The DIB functions on a 640x480 svga screen, each beside memcpy of the bytes it produces or
// consumes in the same run: GetDIBits of the screen bitmap to 8 and 24 bits, its RLE8 encoding,
// SetDIBitsToDevice of the 8-bit picture onto the screen, and StretchDIBits of it onto a
// 2400x1800 page (the size a best-fit print gives on a 300 dpi printer), in colour and dithered
// onto a monochrome page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "kernel/session.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"

namespace {

using w16::gdi::Display;
using w16::gdi::DisplayKind;

constexpr int kWidth = 640, kHeight = 480;

// A screen of solid areas, window frames and text-like noise, as captures see it.
void paint_screen(w16::gdi::Surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        uint8_t* row = s.row(y);
        for (int x = 0; x < s.width(); ++x) {
            uint8_t v = static_cast<uint8_t>(x < 180 ? 3 : (y < 110 ? 248 : 255));
            if (y % 16 < 9 && x % 7 < 3 && x > 200 && x < 600 && y > 130)
                v = static_cast<uint8_t>((x * 13 + y * 7) & 0xFF);
            if (x == 180 || y == 110)
                v = 0;
            row[x] = v;
        }
    }
}

// The screen's palette: the default one (its 20 static colours), or a logical palette of 256
// distinct colours realised in the foreground, whose entries land on the system palette's own
// indices, as a program showing a 256-colour picture has it.
enum class ScreenPalette { Default, Identity };

HPALETTE make_identity_palette(HDC display) {
    std::vector<uint8_t> storage(4 + 256 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    GetSystemPaletteEntries(display, 0, 256, log->palPalEntry);
    for (int i = 10; i < 246; ++i)
        log->palPalEntry[i] = {static_cast<BYTE>(i), 3, 5, 0};
    return CreatePalette(log);
}

struct Fixture {
    explicit Fixture(int bits, DWORD compression = BI_RGB,
                     ScreenPalette screen_palette = ScreenPalette::Default)
        : session("/nonexistent"), scope(session) {
        (void)session.component<Display>().configure(DisplayKind::Svga, kWidth, kHeight);
        paint_screen(session.component<Display>().surface());
        display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        if (screen_palette == ScreenPalette::Identity) {
            palette = make_identity_palette(display);
            old_palette = SelectPalette(display, palette, FALSE);
            RealizePalette(display);
        }
        memory = CreateCompatibleDC(display);
        bitmap = CreateCompatibleBitmap(display, kWidth, kHeight);
        old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, kWidth, kHeight, display, 0, 0, SRCCOPY);
        info.resize(40 + 1024);
        header() = {40, kWidth, kHeight, 1, static_cast<WORD>(bits), compression, 0, 0, 0, 0, 0};
        GetDIBits(display, bitmap, 0, kHeight, nullptr, dib(), DIB_RGB_COLORS);
        bits_buffer.resize(header().biSizeImage);
        GetDIBits(display, bitmap, 0, kHeight, bits_buffer.data(), dib(), DIB_RGB_COLORS);
    }
    ~Fixture() {
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        if (palette) {
            SelectPalette(display, old_palette, FALSE);
            DeleteObject(palette);
        }
        DeleteDC(display);
    }
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
    BITMAPINFO* dib() { return reinterpret_cast<BITMAPINFO*>(info.data()); }

    w16::Session session;
    w16::SessionScope scope;
    HDC display = 0, memory = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    HPALETTE palette = 0, old_palette = 0;
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits_buffer;
};

void copy_bytes(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_GetDIBits(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GetDIBits(f.display, f.bitmap, 0, kHeight, f.bits_buffer.data(), f.dib(), DIB_RGB_COLORS);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bits_buffer.size()));
}
BENCHMARK(BM_GetDIBits)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_MemcpyDibBytes(benchmark::State& state) {
    copy_bytes(state, size_t{kWidth} * kHeight * static_cast<size_t>(state.range(0)) / 8);
}
BENCHMARK(BM_MemcpyDibBytes)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_GetDIBitsRle8(benchmark::State& state) {
    Fixture f(8, BI_RLE8);
    for (auto _ : state) {
        GetDIBits(f.display, f.bitmap, 0, kHeight, f.bits_buffer.data(), f.dib(), DIB_RGB_COLORS);
        benchmark::ClobberMemory();
    }
    state.counters["encoded_bytes"] = static_cast<double>(f.bits_buffer.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWidth * kHeight));
}
BENCHMARK(BM_GetDIBitsRle8)->Unit(benchmark::kMicrosecond);

// Arg 0: the default palette, every pixel translated; 1: an identity palette, rows copied.
void BM_SetDIBitsToDevice(benchmark::State& state) {
    Fixture f(8, BI_RGB, state.range(0) ? ScreenPalette::Identity : ScreenPalette::Default);
    for (auto _ : state) {
        SetDIBitsToDevice(f.display, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, f.bits_buffer.data(),
                          f.dib(), DIB_RGB_COLORS);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bits_buffer.size()));
}
BENCHMARK(BM_SetDIBitsToDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The 8-bit screen picture stretched onto a 2400x1800 page of `format`, as a memory context
// over a bitmap of that size; a monochrome printer's page dithers it.
enum class Page { Colour, DitheredMonochrome };

void stretch_onto_page(benchmark::State& state, Page kind) {
    Fixture f(8);
    const auto format =
        kind == Page::Colour ? w16::gdi::PixelFormat::Rgb24 : w16::gdi::PixelFormat::Mono1;
    w16::gdi::DeviceCaps caps = f.session.component<Display>().caps();
    caps.format = format;
    auto context = std::make_unique<w16::gdi::DeviceContext>(f.session, w16::gdi::DcKind::Memory,
                                                             caps, nullptr);
    context->set_dither_to_mono(kind == Page::DitheredMonochrome);
    HDC page = w16::gdi::add_device_context(f.session, std::move(context));
    HBITMAP sheet = w16::gdi::add_gdi_object(
        f.session, std::make_unique<w16::gdi::BitmapObject>(2400, 1800, format));
    HGDIOBJ old = SelectObject(page, sheet);
    SetStretchBltMode(page, COLORONCOLOR);
    for (auto _ : state) {
        StretchDIBits(page, 0, 0, 2400, 1800, 0, 0, kWidth, kHeight, f.bits_buffer.data(), f.dib(),
                      DIB_RGB_COLORS, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2400 * 1800 *
                            w16::gdi::bits_per_pixel(format) / 8);
    SelectObject(page, old);
    DeleteObject(sheet);
    DeleteDC(page);
}

void BM_StretchDIBitsToPage(benchmark::State& state) {
    stretch_onto_page(state, Page::Colour);
}
BENCHMARK(BM_StretchDIBitsToPage)->Unit(benchmark::kMillisecond);

// A best fit on the laser.
void BM_StretchDIBitsDitheredToPage(benchmark::State& state) {
    stretch_onto_page(state, Page::DitheredMonochrome);
}
BENCHMARK(BM_StretchDIBitsDitheredToPage)->Unit(benchmark::kMillisecond);

// A picture's own 256-colour palette realised in the foreground, as every DIB call through a
// program's palette does: each of its colours is placed on the system palette.
void BM_RealizePalette(benchmark::State& state) {
    Fixture f(8);
    std::vector<uint8_t> storage(4 + 256 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        log->palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                               static_cast<BYTE>(i * 7), 0};
    HPALETTE palette = CreatePalette(log);
    HPALETTE old = SelectPalette(f.display, palette, FALSE);
    for (auto _ : state)
        benchmark::DoNotOptimize(RealizePalette(f.display));
    SelectPalette(f.display, old, FALSE);
    DeleteObject(palette);
}
BENCHMARK(BM_RealizePalette)->Unit(benchmark::kMicrosecond);

void BM_MemcpyPageBytes(benchmark::State& state) {
    copy_bytes(state, size_t{2400} * 1800 * 3);
}
BENCHMARK(BM_MemcpyPageBytes)->Unit(benchmark::kMillisecond);

} // namespace
