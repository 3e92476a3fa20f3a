// What a short run pays before its first page. The w16 command's start, loading and binding its
// libraries, as a process that prints its usage, beside a process that does nothing at all.
// Reading a face's file, which the first font of every process does for each face it uses,
// beside reading the same file with one read call, the least any reader of the file pays.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gdi/font_face.h"

extern char** environ;

namespace {

void spawn_and_wait(benchmark::State& state, std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            state.SkipWithError("the process did not run");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_CommandStart(benchmark::State& state) {
    spawn_and_wait(state, {W16_BINARY_DIR "/w16", "--help"});
}
BENCHMARK(BM_CommandStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyProcessStart(benchmark::State& state) {
    spawn_and_wait(state, {"/bin/true"});
}
BENCHMARK(BM_EmptyProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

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
