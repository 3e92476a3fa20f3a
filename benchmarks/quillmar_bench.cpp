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
#include "inputs.h"
#include "kernel/program_start.h"
#include "session/automation.h"

namespace {

namespace fs = std::filesystem;

// One function pointer for each entry of QUILLMAR_EXPORTS, typed from the entry's own result and
// parameters. All are null until in_task binds them, so a Library is of use only inside the body
// passed there.
struct Library {
#define QUILLMAR_SLOT(ordinal, name, result, parameters) result(*name) parameters = nullptr;
    QUILLMAR_EXPORTS(QUILLMAR_SLOT)
#undef QUILLMAR_SLOT
};

class Bench {
public:
    // Built on the first call and then shared by every benchmark here. The benchmark library may
    // call a function several times to settle its iteration count, and the input files are still
    // written only once.
    static Bench& get() {
        static Bench bench;
        return bench;
    }
    // The host's path of a file in the root of the session's drive C: host("BIG.BMP") is the file
    // the library opens as C:\BIG.BMP.
    fs::path host(const char* name) const { return m_automation.directory() / "C" / name; }

    // Runs `body` in a task that has the library loaded.
    void in_task(const std::function<void(const Library&)>& body) {
        w16::start_inline_task(m_automation.session(), "QBENCH", [&](uint16_t) {
            // LoadLibrary reports failure with a value below 32, not only with zero; the body is
            // then not called.
            HINSTANCE instance = LoadLibrary("C:\\WINDOWS\\KESTRA\\QUILLMAR.DLL");
            if (instance <= 31)
                return 1;
            Library lib;
// Looks each export up by ordinal, which MAKEINTRESOURCE passes in place of a name string. The
// cast comes from the same entry that declared the slot, so the two types cannot drift apart.
#define QUILLMAR_BIND(ordinal, name, result, parameters)                                           \
    lib.name = reinterpret_cast<result(*) parameters>(                                             \
        GetProcAddress(instance, MAKEINTRESOURCE(ordinal)));
            QUILLMAR_EXPORTS(QUILLMAR_BIND)
#undef QUILLMAR_BIND
            body(lib);
            // The pointers in lib lead into the library, so the body must not keep them past this
            // call.
            FreeLibrary(instance);
            return 0;
        });
        // The task refers to the caller's body by reference, so it is run here, before in_task
        // returns.
        m_automation.run_until_idle();
    }

private:
    Bench() {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before a benchmark opens them.
        std::ofstream(host("BIG.BMP"), std::ios::binary) << w16::bench::rgb24_file(4000, 3000);
        std::ofstream(host("SCREEN.BMP"), std::ios::binary) << w16::bench::pal8_file(1024, 768);
    }
    w16::Automation m_automation;
};

int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

void BM_LoadSaveDib(benchmark::State& state) {
    Bench& bench = Bench::get();
    // The timed loop is inside the body, which leaves starting the task and binding the library
    // out of the figure.
    bench.in_task([&](const Library& lib) {
        for (auto _ : state) {
            HANDLE dib = lib._LOADDIB(const_cast<LPSTR>("C:\\BIG.BMP"));
            if (!dib || lib._SAVEDIB(dib, const_cast<LPSTR>("C:\\OUT.BMP")) != 0)
                state.SkipWithError("the library did not load or save the picture");
            lib._DESTROYDIB(dib);
        }
    });
    // Counts the input file once per iteration, though it is both read and written. The cp
    // benchmark counts the same way, so the two rates compare directly.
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
// Real time, because the copying happens in a child process whose work this process's own CPU
// clock would miss.
BENCHMARK(BM_CopyFileWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSaveWithImageMagick(benchmark::State& state) {
    Bench& bench = Bench::get();
    // Checked before the loop, so a machine without the converter reports a skipped benchmark.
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
        // Loaded once, outside the loop: every iteration converts this same DIB, and only the
        // conversion and the freeing of its result are timed.
        HANDLE dib = lib._LOADDIB(const_cast<LPSTR>("C:\\SCREEN.BMP"));
        if (!dib) {
            state.SkipWithError("the picture did not load");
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
    // This command also reads and writes a file on every iteration, while the library's conversion
    // goes from one memory handle to another.
    std::string command = "convert-im6.q16 " + bench.host("SCREEN.BMP").string() +
                          " -compress RLE BMP3:" + bench.host("IMRLE.BMP").string();
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_Rle8WithImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
