// What a short run pays before its first page: reading a face's file, which the first font of
// every process does for each face it uses. The anchor is reading the same file with one read
// call, the least any reader of the file pays.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "gdi/font_face.h"

namespace {

void BM_ReadFaceFile(benchmark::State& state) {
    std::string path = w16::gdi::face_file_path(w16::gdi::FaceFamily::Sans, false);
    for (auto _ : state) {
        auto bytes = w16::gdi::read_face_file(path);
        if (!bytes)
            state.SkipWithError("the face's file cannot be read");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadFaceFile)->Unit(benchmark::kMicrosecond);

void BM_ReadFaceFileWithOneRead(benchmark::State& state) {
    std::string path = w16::gdi::face_file_path(w16::gdi::FaceFamily::Sans, false);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<uint8_t> bytes(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
        ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadFaceFileWithOneRead)->Unit(benchmark::kMicrosecond);

} // namespace
