// The drawing and text paths at printer size: a 300 dpi Letter page (2400 x 3150, monochrome)
// filled whole beside memset of its bytes, a page of text in the printer's device face (53 lines
// of 80 characters, as a text job prints it), a page-sized ellipse with a hatched brush, and a
// thousand one-pixel lines across the page. The glyphs of a poster-sized font (an em of 1,200
// pixels, four inches at 300 dpi, as metafiles of the public collection ask) made for the first
// time, as a new size in a metafile makes them.
// A filled outline of 4,000 points across the page, as a map or a drawn shape in a metafile has.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/font_instance.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"

namespace {

using namespace w16::gdi;

constexpr int kWidth = 2400, kHeight = 3150;

struct Page {
    Page() : session("/nonexistent"), scope(session), surface(kWidth, kHeight, PixelFormat::Mono1) {
        DeviceCaps caps = DeviceCaps::printer(kWidth, kHeight, 300, 300, PixelFormat::Mono1,
                                              DeviceCaps::Banding::No);
        dc = add_device_context(
            session, std::make_unique<DeviceContext>(session, DcKind::Printer, caps, &surface));
    }
    ~Page() { DeleteDC(dc); }
    w16::Session session;
    w16::SessionScope scope;
    Surface surface;
    HDC dc = 0;
};

void BM_FillPage(benchmark::State& state) {
    Page page;
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (auto _ : state) {
        FillRect(page.dc, &all, black);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.surface.size_bytes()));
}
BENCHMARK(BM_FillPage)->Unit(benchmark::kMillisecond);

void BM_MemsetPage(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        std::memset(page.surface.data(), 0, page.surface.size_bytes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.surface.size_bytes()));
}
BENCHMARK(BM_MemsetPage)->Unit(benchmark::kMillisecond);

void BM_TextPage(benchmark::State& state) {
    Page page;
    char line[80];
    for (int i = 0; i < 80; ++i)
        line[i] = static_cast<char>('A' + i % 26);
    TEXTMETRIC tm{};
    GetTextMetrics(page.dc, &tm);
    short step = static_cast<short>(tm.tmHeight + tm.tmExternalLeading);
    for (auto _ : state) {
        for (short row = 1; row <= 53; ++row)
            TextOut(page.dc, tm.tmAveCharWidth, static_cast<short>(row * step), line, 80);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 53 * 80));
}
BENCHMARK(BM_TextPage)->Unit(benchmark::kMillisecond);

void BM_HatchedEllipsePage(benchmark::State& state) {
    Page page;
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(page.dc, hatch);
    for (auto _ : state) {
        Ellipse(page.dc, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    SelectObject(page.dc, old);
    DeleteObject(hatch);
}
BENCHMARK(BM_HatchedEllipsePage)->Unit(benchmark::kMillisecond);

void BM_ThousandLines(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        for (short i = 0; i < 1000; ++i) {
            MoveTo(page.dc, 0, static_cast<short>(i * 3));
            LineTo(page.dc, kWidth, static_cast<short>(kHeight - i * 3));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ThousandLines)->Unit(benchmark::kMillisecond);

void BM_ManyEdgedPolygonPage(benchmark::State& state) {
    Page page;
    std::vector<POINT> outline;
    for (int i = 0; i < 4000; ++i) {
        double a = 2 * M_PI * i / 4000, r = 1100 + 300 * std::sin(37 * a);
        outline.push_back({static_cast<short>(kWidth / 2 + r * std::cos(a)),
                           static_cast<short>(kHeight / 2 + r * std::sin(a))});
    }
    SelectObject(page.dc, GetStockObject(BLACK_BRUSH));
    for (auto _ : state) {
        Polygon(page.dc, outline.data(), static_cast<short>(outline.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ManyEdgedPolygonPage)->Unit(benchmark::kMillisecond);

void BM_FirstGlyphsOfAPosterFont(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FontInstance::Params params;
    params.family = FaceFamily::Serif;
    params.em_x_64 = params.em_y_64 = 1200 * 64;
    params.cell = 1380;
    for (auto _ : state) {
        std::unique_ptr<FontInstance> font = FontInstance::open(library, params);
        if (!font) {
            state.SkipWithError("the face cannot be opened");
            break;
        }
        for (int ch = 'A'; ch <= 'z'; ++ch)
            benchmark::DoNotOptimize(font->glyph(static_cast<uint8_t>(ch)).runs.data());
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FirstGlyphsOfAPosterFont)->Unit(benchmark::kMillisecond);

} // namespace
