// A full-screen BitBlt beside memcpy of the same bytes, on each display driver: a screen copied
// into a compatible bitmap (what a capture does) and back, with SRCCOPY and with SRCINVERT, and
// a monochrome bitmap onto the screen (a conversion on every pixel), and the small pattern blits
// that window frames are drawn with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gdi/display.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"

namespace {

using w16::gdi::Display;
using w16::gdi::DisplayKind;

// The display mode, the bitmaps and the full-screen blits share this size, so each of those blits
// covers the whole screen with nothing clipped.
constexpr int kWidth = 640, kHeight = 480;

struct Screen {
    explicit Screen(DisplayKind kind) : session("/nonexistent"), scope(session) {
        (void)session.component<Display>().configure(kind, kWidth, kHeight);
        display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        memory = CreateCompatibleDC(display);
        bitmap = CreateCompatibleBitmap(display, kWidth, kHeight);
        old = SelectObject(memory, bitmap);
        w16::gdi::Surface& s = session.component<Display>().surface();
        // The pattern goes straight into the surface's bytes, in whatever layout the driver uses.
        // i * 7 alone repeats every 256 bytes; i >> 9 shifts it by one every 512, so byte 0 is 0
        // and byte 512 is 3584 + 1, which is 1 after truncation.
        for (size_t i = 0; i < s.size_bytes(); ++i)
            s.data()[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        bytes = s.size_bytes();
    }
    ~Screen() {
        // The bitmap has to leave the memory context before it is deleted. The session and its
        // scope are still alive here, as members are destroyed only after this body.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        DeleteDC(display);
    }
    // The session is declared before the scope, which is built from it and so must be destroyed
    // first.
    w16::Session session;
    w16::SessionScope scope;
    HDC display = 0, memory = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    size_t bytes = 0;
};

// SRCINVERT combines the source with the destination, so with it each iteration works on what the
// previous one left on the screen.
void run_blit(benchmark::State& state, DisplayKind kind, DWORD rop, bool to_screen) {
    Screen screen(kind);
    for (auto _ : state) {
        if (to_screen)
            BitBlt(screen.display, 0, 0, kWidth, kHeight, screen.memory, 0, 0, rop);
        else
            BitBlt(screen.memory, 0, 0, kWidth, kHeight, screen.display, 0, 0, rop);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.bytes));
}

void run_memcpy(benchmark::State& state, DisplayKind kind) {
    // The screen is made only for its byte count, which gives the copy the same size as the blits
    // on that driver.
    Screen screen(kind);
    std::vector<uint8_t> a(screen.bytes, 1), b(screen.bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        // This lets the buffer's address escape, so that the compiler must treat the copy as seen
        // and cannot drop it.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.bytes));
}

void BM_Memcpy_Svga(benchmark::State& s) {
    run_memcpy(s, DisplayKind::Svga);
}
void BM_BitBltCapture_Svga(benchmark::State& s) {
    run_blit(s, DisplayKind::Svga, SRCCOPY, false);
}
void BM_BitBltToScreen_Svga(benchmark::State& s) {
    run_blit(s, DisplayKind::Svga, SRCCOPY, true);
}
void BM_BitBltSrcInvert_Svga(benchmark::State& s) {
    run_blit(s, DisplayKind::Svga, SRCINVERT, true);
}
void BM_BitBltGeneric_Svga(benchmark::State& s) {
    run_blit(s, DisplayKind::Svga, 0xB8074A, true);
}
void BM_Memcpy_HiColor(benchmark::State& s) {
    run_memcpy(s, DisplayKind::HiColor);
}
void BM_BitBltCapture_HiColor(benchmark::State& s) {
    run_blit(s, DisplayKind::HiColor, SRCCOPY, false);
}
void BM_Memcpy_Vga(benchmark::State& s) {
    run_memcpy(s, DisplayKind::Vga);
}
void BM_BitBltCapture_Vga(benchmark::State& s) {
    run_blit(s, DisplayKind::Vga, SRCCOPY, false);
}

void BM_MonoToScreen_Svga(benchmark::State& state) {
    Screen screen(DisplayKind::Svga);
    HDC mono = CreateCompatibleDC(screen.display);
    HBITMAP bm = CreateBitmap(kWidth, kHeight, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mono, bm);
    for (auto _ : state) {
        BitBlt(screen.display, 0, 0, kWidth, kHeight, mono, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    // The count is of screen bytes written, not of the 1-bit source, which holds only 640 / 8 *
    // 480 = 38,400 bytes of pixels.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.bytes));
    SelectObject(mono, old);
    DeleteObject(bm);
    DeleteDC(mono);
}

// Window frames as the interface draws them: a thousand one-pixel strips and small fills with
// a solid brush, each its own PatBlt.
void BM_PatBltFrames_Svga(benchmark::State& state) {
    Screen screen(DisplayKind::Svga);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
    HGDIOBJ old = SelectObject(screen.display, brush);
    for (auto _ : state) {
        for (int i = 0; i < 250; ++i) {
            // The last round, i = 249, gives x = 498 and y = 249, so the frames reach at most 538
            // across and 279 down, inside the screen.
            short x = static_cast<short>(i * 2 % 600), y = static_cast<short>(i % 440);
            PatBlt(screen.display, x, y, 40, 1, PATCOPY);
            PatBlt(screen.display, x, y, 1, 30, PATCOPY);
            PatBlt(screen.display, x, static_cast<short>(y + 29), 40, 1, PATINVERT);
            PatBlt(screen.display, static_cast<short>(x + 2), static_cast<short>(y + 2), 20, 12,
                   PATCOPY);
        }
        benchmark::ClobberMemory();
    }
    // 250 rounds of four PatBlt calls make the 1,000 items; this number must follow any change to
    // the loop.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
    SelectObject(screen.display, old);
    DeleteObject(brush);
}

BENCHMARK(BM_PatBltFrames_Svga);
// Each driver's memcpy is registered just ahead of its blits, so the baseline stands beside them
// in the results.
BENCHMARK(BM_Memcpy_Svga);
BENCHMARK(BM_BitBltCapture_Svga);
BENCHMARK(BM_BitBltToScreen_Svga);
BENCHMARK(BM_BitBltSrcInvert_Svga);
BENCHMARK(BM_BitBltGeneric_Svga);
BENCHMARK(BM_MonoToScreen_Svga);
BENCHMARK(BM_Memcpy_HiColor);
BENCHMARK(BM_BitBltCapture_HiColor);
BENCHMARK(BM_Memcpy_Vga);
BENCHMARK(BM_BitBltCapture_Vga);

} // namespace
