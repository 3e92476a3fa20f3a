// Every file the platform replaces whole reaches the disk before it takes the old one's place:
// its bytes are synced while it still lies aside, then it is renamed over the target, then the
// folder is synced so that the rename itself lasts. A power loss at any moment leaves the old
// file or the new one. Nothing of this shows in the bytes afterwards, so this test program puts
// its own fsync and rename in front of the C library's and records what the platform asked of
// the host, in order.
#include <gtest/gtest.h>

#include <windows.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/png_image.h"
#include "gdi/surface.h"
#include "kernel/host_file.h"
#include "kernel/session_settings.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "session/session_folder.h"

namespace {

struct HostCall {
    std::string what; // "fsync" or "rename"
    std::string path; // what was synced, or renamed from
    std::string to;   // renamed to
    long long size = -1;
};

std::mutex g_mutex;
std::vector<HostCall> g_calls;

template <typename F> F next_definition(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string path_of_fd(int fd) {
    char link[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

void record(HostCall call) {
    std::lock_guard lock(g_mutex);
    g_calls.push_back(std::move(call));
}

} // namespace

extern "C" int fsync(int fd) {
    static auto real = next_definition<int (*)(int)>("fsync");
    struct stat info {};
    record({"fsync", path_of_fd(fd), "", ::fstat(fd, &info) == 0 ? info.st_size : -1});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = next_definition<int (*)(const char*, const char*)>("rename");
    record({"rename", from, to});
    return real(from, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned flags) {
    static auto real =
        next_definition<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    record({"rename", from, to});
    return real(from_dir, from, to_dir, to, flags);
}

namespace w16 {
namespace {

namespace fs = std::filesystem;

std::string host_path(const fs::path& path) {
    return fs::weakly_canonical(fs::absolute(path)).string();
}

// Whether `target`, which now holds `size` bytes, was put in place the durable way, and how not.
std::string how_it_was_replaced(const std::vector<HostCall>& calls, const fs::path& target,
                                long long size) {
    std::string wanted = host_path(target);
    for (size_t put = 0; put < calls.size(); ++put) {
        if (calls[put].what != "rename" || host_path(calls[put].to) != wanted)
            continue;
        std::string aside = host_path(calls[put].path);
        bool synced_aside = false;
        for (size_t i = 0; i < put; ++i)
            synced_aside |=
                calls[i].what == "fsync" && calls[i].path == aside && calls[i].size == size;
        bool synced_folder = false;
        for (size_t i = put + 1; i < calls.size(); ++i)
            synced_folder |=
                calls[i].what == "fsync" && calls[i].path == host_path(target.parent_path());
        if (!synced_aside)
            return "renamed from " + aside + " without its " + std::to_string(size) +
                   " bytes synced first";
        if (!synced_folder)
            return "renamed without its folder synced after";
        if (fs::exists(aside))
            return "the aside file is still there";
        return "durably";
    }
    return "never renamed into place";
}

// What a writer wrote, while it is still there.
struct Written {
    fs::path target;
    uintmax_t size = 0;
};
Written written(const fs::path& target) {
    return {target, fs::file_size(target)};
}

// Each writer replaces an existing file where it can (a spooled job always makes a new one).
struct Writer {
    const char* name;
    std::function<Written(const fs::path& dir)> write;
};

TEST(Replacements, EveryWholeFileReachesTheDiskBeforeItTakesTheOldOnesPlace) {
    TempSessionFolder scratch = make_temp_session_folder();
    const Writer writers[] = {
        {"a screenshot or page image",
         [](const fs::path& dir) {
             gdi::Surface surface(40, 30, gdi::PixelFormat::Rgb24);
             const gdi::Rgb colours[1] = {};
             EXPECT_TRUE(gdi::write_png(surface, colours, dir / "SHOT.PNG").ok());
             return written(dir / "SHOT.PNG");
         }},
        {"the host's helper for a whole file",
         [](const fs::path& dir) {
             EXPECT_EQ(host_file::replace(dir / "WHOLE.BIN", "new bytes"), 0);
             return written(dir / "WHOLE.BIN");
         }},
        {"a session folder's WIN.INI",
         [](const fs::path& dir) {
             SessionFolderOptions options;
             options.win_ini_lines = std::vector<std::string>{"[windows]", "device="};
             EXPECT_TRUE(make_session_folder(dir / "S", options).ok());
             return written(dir / "S" / "C" / "WINDOWS" / "WIN.INI");
         }},
        {"the default session's README",
         [](const fs::path& dir) {
             EXPECT_TRUE(session::setup_default_session(dir / "S").ok());
             return written(dir / "S" / "C" / "WINDOWS" / "README.TXT");
         }},
        {"a session's settings",
         [](const fs::path& dir) {
             EXPECT_TRUE(make_session_folder(dir / "S").ok());
             Session session(dir / "S");
             EXPECT_TRUE(session.component<SessionSettings>().set("display", "driver", "vga").ok());
             return written(dir / "S" / "session.ini");
         }},
        {"a program's profile",
         [](const fs::path& dir) {
             EXPECT_TRUE(make_session_folder(dir / "S").ok());
             Automation automation(dir / "S");
             EXPECT_TRUE(
                 automation.write_profile_string("C:\\WINDOWS\\WIN.INI", "windows", "Beep", "no")
                     .ok());
             return written(dir / "S" / "C" / "WINDOWS" / "WIN.INI");
         }},
        {"a printed job's PDF",
         [](const fs::path&) {
             SessionDescription description;
             description.install = true;
             Automation automation(description);
             HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr);
             DOCINFO info{sizeof(DOCINFO), "Lasting", nullptr};
             EXPECT_GT(StartDoc(dc, &info), 0);
             EXPECT_GT(StartPage(dc), 0);
             PatBlt(dc, 100, 100, 300, 200, BLACKNESS);
             EXPECT_GT(EndPage(dc), 0);
             EXPECT_GT(EndDoc(dc), 0);
             DeleteDC(dc);
             fs::path spooled;
             for (const auto& entry : fs::directory_iterator(automation.directory() / "spool"))
                 spooled = entry.path();
             return Written{spooled, fs::file_size(spooled)};
         }},
    };
    for (const Writer& writer : writers) {
        fs::path dir = scratch.path() / "out";
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The writer runs twice: the second time there is an old file to replace.
        (void)writer.write(dir);
        {
            std::lock_guard lock(g_mutex);
            g_calls.clear();
        }
        Written last = writer.write(dir);
        std::vector<HostCall> calls;
        {
            std::lock_guard lock(g_mutex);
            calls.swap(g_calls);
        }
        EXPECT_EQ(how_it_was_replaced(calls, last.target, static_cast<long long>(last.size)),
                  "durably")
            << writer.name;
    }
}

} // namespace
} // namespace w16
