// Whole processes of library work for the benchmark table, each as a person's program would run
// it: the process opens a session made beforehand, a task binds Quillmar, does the work once and
// the process ends. Timing a whole process keeps start-up, the session's opening and the exit
// in the figure, as they are in the figure of the other program it is compared with.
//
//   w16-bench-work make-inputs DIR          the benchmark's input files, into DIR
//   w16-bench-work dibcopy SESSION IN OUT   _LOADDIB, then _SAVEDIB (DOS paths)
//   w16-bench-work rle8 SESSION IN OUT      _LOADDIB, _CHANGEDIBFORMAT to RLE8, _SAVEDIB
//   w16-bench-work bound SESSION            nothing once the library is bound: what every
//                                           process above pays before its work
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <windows.h>

#include "../quillmar/quillmar.h"
#include "inputs.h"
#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "session/automation.h"

namespace {

namespace fs = std::filesystem;

struct Library {
#define QUILLMAR_SLOT(ordinal, name, result, parameters) result(*name) parameters = nullptr;
    QUILLMAR_EXPORTS(QUILLMAR_SLOT)
#undef QUILLMAR_SLOT
};

// Runs `body` in a task of a session on `session_dir` that has the library bound; the task's
// result is the process's exit status.
int in_library_task(const fs::path& session_dir, const std::function<int(const Library&)>& body) {
    w16::Automation automation(session_dir);
    int status = 1;
    w16::start_inline_task(automation.session(), "QBENCH", [&](uint16_t) {
        HINSTANCE instance = LoadLibrary("C:\\WINDOWS\\KESTRA\\QUILLMAR.DLL");
        if (instance <= 31) {
            std::fprintf(stderr, "w16-bench-work: QUILLMAR.DLL did not load (%u)\n", instance);
            return 1;
        }
        Library lib;
#define QUILLMAR_BIND(ordinal, name, result, parameters)                                           \
    lib.name = reinterpret_cast<result(*) parameters>(                                             \
        GetProcAddress(instance, MAKEINTRESOURCE(ordinal)));
        QUILLMAR_EXPORTS(QUILLMAR_BIND)
#undef QUILLMAR_BIND
        status = body(lib);
        FreeLibrary(instance);
        return 0;
    });
    automation.run_until_idle();
    return status;
}

int dibcopy(const Library& lib, const char* in, const char* out) {
    HANDLE dib = lib._LOADDIB(const_cast<LPSTR>(in));
    if (!dib) {
        std::fprintf(stderr, "w16-bench-work: %s did not load\n", in);
        return 1;
    }
    short saved = lib._SAVEDIB(dib, const_cast<LPSTR>(out));
    lib._DESTROYDIB(dib);
    if (saved != 0) {
        std::fprintf(stderr, "w16-bench-work: %s was not saved (%d)\n", out, saved);
        return 1;
    }
    return 0;
}

int rle8(const Library& lib, const char* in, const char* out) {
    HANDLE dib = lib._LOADDIB(const_cast<LPSTR>(in));
    if (!dib) {
        std::fprintf(stderr, "w16-bench-work: %s did not load\n", in);
        return 1;
    }
    HANDLE rle = lib._CHANGEDIBFORMAT(dib, 8, BI_RLE8);
    lib._DESTROYDIB(dib);
    if (!rle) {
        std::fprintf(stderr, "w16-bench-work: no RLE8 form of %s\n", in);
        return 1;
    }
    short saved = lib._SAVEDIB(rle, const_cast<LPSTR>(out));
    lib._DESTROYDIB(rle);
    if (saved != 0) {
        std::fprintf(stderr, "w16-bench-work: %s was not saved (%d)\n", out, saved);
        return 1;
    }
    return 0;
}

bool write(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

int make_inputs(const fs::path& dir) {
    using namespace w16::bench;
    std::error_code error;
    fs::create_directories(dir, error);
    bool ok = write(dir / "BIG.BMP", rgb24_file(4000, 3000)) &&
              write(dir / "SCREEN.BMP", pal8_file(1024, 768)) &&
              write(dir / "PICTURE.BMP", print_picture_file(640, 480)) &&
              write(dir / "LONG.TXT", text_file(10000));
    if (!ok)
        std::fprintf(stderr, "w16-bench-work: the inputs could not be written to %s\n",
                     dir.c_str());
    return ok ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: w16-bench-work make-inputs DIR\n"
                         "       w16-bench-work bound SESSION\n"
                         "       w16-bench-work dibcopy|rle8 SESSION IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // As the w16 command runs a user's session: without the tests' poisoning of freed memory.
    w16::GlobalHeap::set_default_strict_mode(w16::StrictMode::Off);
    if (argc == 3 && !std::strcmp(argv[1], "make-inputs"))
        return make_inputs(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "bound"))
        return in_library_task(argv[2], [](const Library&) { return 0; });
    if (argc != 5)
        return usage();
    const char *in = argv[3], *out = argv[4];
    if (!std::strcmp(argv[1], "dibcopy"))
        return in_library_task(argv[2], [&](const Library& lib) { return dibcopy(lib, in, out); });
    if (!std::strcmp(argv[1], "rle8"))
        return in_library_task(argv[2], [&](const Library& lib) { return rle8(lib, in, out); });
    return usage();
}
