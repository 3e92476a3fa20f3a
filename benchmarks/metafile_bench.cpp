// Metafile playback onto a 300 dpi monochrome page (2400 x 3150, as the laser prints), of two
// recordings shaped like the heaviest files of the public collection: a page of text records
// (80 lines of TextOut and ExtTextOut in two fonts), and a table drawn cell by cell, each cell
// within SaveDC, IntersectClipRect and RestoreDC, as spreadsheet programs record one. Then the
// files of the public collection one by one (beside the checkout, when it is there), each
// played onto the page the way the metafile printer maps it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gdi/device_context.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"
#include "w16/api_kernel.h"
#include "w16/api_metafile.h"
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
        // The page holds the picture as a printed metafile does: 1/100 inch logical units.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExt(dc, 800, 1050);
        SetViewportExt(dc, kWidth, kHeight);
    }
    ~Page() { DeleteDC(dc); }
    w16::Session session;
    w16::SessionScope scope;
    Surface surface;
    HDC dc = 0;
};

HMETAFILE text_metafile() {
    HDC mf = CreateMetaFile(nullptr);
    HFONT body = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    HFONT bold = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    char line[96];
    for (int i = 0; i < 80; ++i) {
        int n = std::snprintf(line, sizeof line,
                              "%3d The quick brown fox jumps over the lazy dog; pack my box "
                              "with five dozen liquor jugs.",
                              i);
        HGDIOBJ old = SelectObject(mf, i % 10 == 0 ? bold : body);
        if (i % 2)
            TextOut(mf, 20, static_cast<short>(12 * i + 10), line, static_cast<short>(n));
        else
            ExtTextOut(mf, 20, static_cast<short>(12 * i + 10), 0, nullptr, line,
                       static_cast<UINT>(n), nullptr);
        SelectObject(mf, old);
    }
    DeleteObject(body);
    DeleteObject(bold);
    return CloseMetaFile(mf);
}

HMETAFILE clipped_cells_metafile() {
    HDC mf = CreateMetaFile(nullptr);
    HBRUSH shade = CreateSolidBrush(RGB(192, 192, 192));
    HGDIOBJ old = SelectObject(mf, shade);
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 10; ++column) {
            short x = static_cast<short>(40 + 70 * column), y = static_cast<short>(40 + 24 * row);
            SaveDC(mf);
            IntersectClipRect(mf, x, y, static_cast<short>(x + 70), static_cast<short>(y + 24));
            ExcludeClipRect(mf, static_cast<short>(x + 30), static_cast<short>(y + 8),
                            static_cast<short>(x + 34), static_cast<short>(y + 12));
            Rectangle(mf, x, y, static_cast<short>(x + 71), static_cast<short>(y + 25));
            TextOut(mf, static_cast<short>(x + 4), static_cast<short>(y + 4), "Cell", 4);
            RestoreDC(mf, -1);
        }
    SelectObject(mf, old);
    DeleteObject(shade);
    return CloseMetaFile(mf);
}

void play(benchmark::State& state, HMETAFILE (*make)()) {
    Page page;
    HMETAFILE hmf = make();
    for (auto _ : state) {
        PlayMetaFile(page.dc, hmf);
        benchmark::ClobberMemory();
    }
    DeleteMetaFile(hmf);
}

void BM_PlayTextMetafile(benchmark::State& state) {
    play(state, &text_metafile);
}
BENCHMARK(BM_PlayTextMetafile)->Unit(benchmark::kMillisecond);

void BM_PlayClippedCellsMetafile(benchmark::State& state) {
    play(state, &clipped_cells_metafile);
}
BENCHMARK(BM_PlayClippedCellsMetafile)->Unit(benchmark::kMillisecond);

// Clip records alone, as a table's cells make them, on a page whose clip region is already
// complex (a frame cut out of it): what every IntersectClipRect and ExcludeClipRect costs.
void BM_ClipRecords(benchmark::State& state) {
    Page page;
    SetMapMode(page.dc, MM_TEXT);
    HRGN frame = CreateRectRgn(0, 0, kWidth, kHeight);
    HRGN hole = CreateRectRgn(100, 100, kWidth - 100, kHeight - 100);
    CombineRgn(frame, frame, hole, RGN_DIFF);
    SelectClipRgn(page.dc, frame);
    DeleteObject(hole);
    DeleteObject(frame);
    for (auto _ : state) {
        for (int cell = 0; cell < 400; ++cell) {
            short x = static_cast<short>(50 + 5 * cell), y = static_cast<short>(50 + 7 * cell);
            SaveDC(page.dc);
            IntersectClipRect(page.dc, x, y, static_cast<short>(x + 210),
                              static_cast<short>(y + 72));
            ExcludeClipRect(page.dc, static_cast<short>(x + 90), static_cast<short>(y + 24),
                            static_cast<short>(x + 102), static_cast<short>(y + 36));
            RestoreDC(page.dc, -1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 800);
}
BENCHMARK(BM_ClipRecords)->Unit(benchmark::kMillisecond);

// A file of the collection as a memory metafile: the records after a placeable header.
HMETAFILE corpus_metafile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    size_t skip =
        bytes.size() >= 22 && std::memcmp(bytes.data(), "\xD7\xCD\xC6\x9A", 4) == 0 ? 22 : 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size() - skip));
    std::memcpy(GlobalLock(block), bytes.data() + skip, bytes.size() - skip);
    GlobalUnlock(block);
    HMETAFILE hmf = SetMetaFileBits(block);
    if (!hmf)
        GlobalFree(block);
    return hmf;
}

void BM_PlayCorpusFile(benchmark::State& state, std::filesystem::path path) {
    Page page;
    HMETAFILE hmf = corpus_metafile(path);
    if (!hmf) {
        state.SkipWithError("not a metafile");
        return;
    }
    for (auto _ : state) {
        SaveDC(page.dc);
        PlayMetaFile(page.dc, hmf);
        RestoreDC(page.dc, -1);
        benchmark::ClobberMemory();
    }
    DeleteMetaFile(hmf);
}

// Registered at start-up, one benchmark a file, named after it.
const bool s_corpus = [] {
    std::filesystem::path dir = std::filesystem::path(W16_CORPORA_DIR) / "wmf";
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
        if (entry.path().extension() == ".wmf")
            benchmark::RegisterBenchmark(("BM_PlayCorpusFile/" +
                                          entry.path().parent_path().filename().string() + "/" +
                                          entry.path().filename().string())
                                             .c_str(),
                                         BM_PlayCorpusFile, entry.path())
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
