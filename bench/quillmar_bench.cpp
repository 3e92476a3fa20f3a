// Quillmar's DIB files and its RLE8 encoding, each beside another program doing the same work in
// the same run: _LOADDIB plus _SAVEDIB of a 4000x3000 24-bit BMP (36 MB) beside `cp` of the file
// and beside ImageMagick reading and writing it; _CHANGEDIBFORMAT to RLE8 of a 1024x768 8-bit DIB
// beside ImageMagick writing the same picture RLE-compressed. The other programs run as
// processes, so their figures include starting one; the library's run inside a session's task.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "../quillmar/quillmar.h"
#include "kernel/program_start.h"
#include "session/automation.h"

namespace {

namespace fs = std::filesystem;

// The benchmarks share one session, built on first use, whose setup writes two generated pictures
// into the host folder that the session sees as drive C:. The library benchmarks run their whole
// timing loop inside a task of that session, calling through this table of function pointers,
// which is filled just before the loop. The others hand the host paths of the same pictures to a
// shell, so both sides start from identical bytes.
struct Library {
#define QUILLMAR_SLOT(ordinal, name, result, parameters) result(*name) parameters = nullptr;
    // The export list is expanded twice, here into null pointers and in in_task into lookups by
    // ordinal, so a changed entry reaches both.
    QUILLMAR_EXPORTS(QUILLMAR_SLOT)
#undef QUILLMAR_SLOT
};

// Fields not put below stay zero, which marks the pixels as uncompressed; the positive height
// means the rows are stored bottom-up.
std::string bmp_header(int w, int h, int bits, uint32_t colours, uint32_t pixels) {
    std::string out(14 + 40, '\0');
    // Writes the low byte first, as BMP requires: 0x4D42 comes out as 0x42, 0x4D, the letters
    // "BM".
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    // Pixels follow both headers and four bytes per palette entry: 54 for 24-bit, 54 + 4 * 256 =
    // 1078 for 8-bit.
    uint32_t offset = 54 + 4 * colours;
    put(0, 0x4D42, 2);
    put(2, offset + pixels, 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    put(34, pixels, 4);
    put(46, colours, 4);
    return out;
}

// A photograph-like 24-bit picture: smooth gradients with noise.
std::string rgb24_file(int w, int h) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::string out = bmp_header(w, h, 24, 0, stride * h);
    out.resize(out.size() + static_cast<size_t>(stride) * h);
    // Taken after the resize, which may move the buffer.
    char* p = out.data() + 54;
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The fixed seed makes every run produce the same picture.
            seed = seed * 1103515245u + 12345u;
            char* px = p + static_cast<size_t>(y) * stride + x * 3;
            // The top four bits add 0 to 15 of noise, and the sum wraps in a byte: 254 + 15 is
            // stored as 13.
            px[0] = static_cast<char>(x * 255 / w + (seed >> 28));
            px[1] = static_cast<char>(y * 255 / h);
            px[2] = static_cast<char>((x + y) & 0xFF);
        }
    return out;
}

// A screen-like 8-bit picture: solid areas, frames and text-like noise, as captures are.
std::string pal8_file(int w, int h) {
    uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
    std::string out = bmp_header(w, h, 8, 256, stride * h);
    // Entries are stored blue, green, red, reserved.
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<char>(i));
        out.push_back(static_cast<char>(255 - i));
        out.push_back(static_cast<char>(i * 7));
        out.push_back(0);
    }
    for (int y = 0; y < h; ++y)
        for (uint32_t x = 0; x < stride; ++x) {
            // Long runs of one index, which RLE8 packs well. With bottom-up rows, y < 200 is the
            // bottom band of the shown picture.
            int v = x < 300 ? 3 : (y < 200 ? 248 : 255);
            // Neighbouring noise pixels differ by 13, so they form no runs: at y = 224, x = 322
            // gives 122 and x = 323 gives 135.
            if (y % 16 < 9 && x % 7 < 3 && x > 320 && x < 1000 && y > 220)
                v = (static_cast<int>(x) * 13 + y * 7) & 0xFF;
            // Tested last so that the frame lines overwrite whatever was chosen above.
            if (x == 300 || y == 200)
                v = 0;
            out.push_back(static_cast<char>(v));
        }
    return out;
}

class Bench {
public:
    static Bench& get() {
        static Bench bench;
        return bench;
    }
    fs::path host(const char* name) const { return m_automation.directory() / "C" / name; }

    // Runs `body` in a task that has the library loaded.
    void in_task(const std::function<void(const Library&)>& body) {
        w16::start_inline_task(m_automation.session(), "QBENCH", [&](uint16_t) {
            HINSTANCE instance = LoadLibrary("C:\\WINDOWS\\KESTRA\\QUILLMAR.DLL");
            // Win16 reports a failed load as a value below 32, not as null.
            if (instance <= 31)
                return 1;
            Library lib;
// The cast is unchecked, so each listed signature must match the export at its ordinal.
#define QUILLMAR_BIND(ordinal, name, result, parameters)                                           \
    lib.name = reinterpret_cast<result(*) parameters>(                                             \
        GetProcAddress(instance, MAKEINTRESOURCE(ordinal)));
            QUILLMAR_EXPORTS(QUILLMAR_BIND)
#undef QUILLMAR_BIND
            body(lib);
            FreeLibrary(instance);
            return 0;
        });
        // The task holds `body` by reference, and `body` its caller's locals, so it has to finish
        // before this returns.
        m_automation.run_until_idle();
    }

private:
    Bench() {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a benchmark opens it.
        std::ofstream(host("BIG.BMP"), std::ios::binary) << rgb24_file(4000, 3000);
        std::ofstream(host("SCREEN.BMP"), std::ios::binary) << pal8_file(1024, 768);
    }
    // Constructed before the constructor's body runs, which lets that body call host().
    w16::Automation m_automation;
};

int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

void BM_LoadSaveDib(benchmark::State& state) {
    Bench& bench = Bench::get();
    bench.in_task([&](const Library& lib) {
        for (auto _ : state) {
            HANDLE dib = lib._LOADDIB(const_cast<LPSTR>("C:\\BIG.BMP"));
            if (!dib || lib._SAVEDIB(dib, const_cast<LPSTR>("C:\\OUT.BMP")) != 0)
                state.SkipWithError("the library did not load or save the picture");
            // Freed on every pass, so the time includes it and pictures do not pile up.
            lib._DESTROYDIB(dib);
        }
    });
    // Counts the file once, although it is both read and written; the cp benchmark counts the same
    // way, so the two rates compare.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(fs::file_size(bench.host("BIG.BMP"))));
}
BENCHMARK(BM_LoadSaveDib)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFileWithCp(benchmark::State& state) {
    Bench& bench = Bench::get();
    std::string command =
        "cp " + bench.host("BIG.BMP").string() + " " + bench.host("CP.BMP").string();
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("cp failed");
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(fs::file_size(bench.host("BIG.BMP"))));
}
// Wall time is needed here because the work happens in a child process, whose processor time is
// not charged to this thread.
BENCHMARK(BM_CopyFileWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSaveWithImageMagick(benchmark::State& state) {
    Bench& bench = Bench::get();
    if (run("command -v convert-im6.q16") != 0) {
        state.SkipWithError("convert-im6.q16 is not installed");
        return;
    }
    std::string command = "convert-im6.q16 " + bench.host("BIG.BMP").string() +
                          " BMP3:" + bench.host("IM.BMP").string();
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_LoadSaveWithImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChangeDibFormatToRle8(benchmark::State& state) {
    Bench& bench = Bench::get();
    bench.in_task([&](const Library& lib) {
        // Loaded once outside the loop, so only the conversion and the freeing of its result are
        // timed; every pass converts this same handle.
        HANDLE dib = lib._LOADDIB(const_cast<LPSTR>("C:\\SCREEN.BMP"));
        if (!dib) {
            state.SkipWithError("the picture did not load");
            // Leaves only the lambda; in_task still frees the library.
            return;
        }
        for (auto _ : state) {
            HANDLE rle = lib._CHANGEDIBFORMAT(dib, 0, BI_RLE8);
            if (!rle)
                state.SkipWithError("no RLE8 result");
            lib._DESTROYDIB(rle);
        }
        lib._DESTROYDIB(dib);
    });
}
BENCHMARK(BM_ChangeDibFormatToRle8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rle8WithImageMagick(benchmark::State& state) {
    Bench& bench = Bench::get();
    if (run("command -v convert-im6.q16") != 0) {
        state.SkipWithError("convert-im6.q16 is not installed");
        return;
    }
    // Each pass also reads the source and writes a file, while the library's loop converts in
    // memory.
    std::string command = "convert-im6.q16 " + bench.host("SCREEN.BMP").string() +
                          " -compress RLE BMP3:" + bench.host("IMRLE.BMP").string();
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_Rle8WithImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
