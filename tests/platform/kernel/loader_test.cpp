#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel/loader.h"
#include "kernel/program_start.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "platform/kernel/module_fixture.h"
#include "direct.h"
#include "windows.h"

namespace w16 {
namespace {

using testing::SessionFolder;

constexpr const char* kTrace = "C:\\WINDOWS\\FIXTURE.INI";

int trace(const char* section, const char* key) {
    return static_cast<short>(GetPrivateProfileInt(section, key, -1, kTrace));
}

// An export's address as the procedure type it has.
template <class Procedure> Procedure proc_as(FARPROC address) {
    return reinterpret_cast<Procedure>(reinterpret_cast<void (*)()>(address));
}

std::string trace_text(const char* section, const char* key) {
    char text[128];
    GetPrivateProfileString(section, key, "", text, sizeof text, kTrace);
    return text;
}

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() : session(folder.root()), scope(session) {
        folder.install("FIXLIB.DLL", "WINDOWS\\SYSTEM");
        folder.install("FIXPROG.EXE", "WINDOWS");
        folder.install("FIXBAD.EXE", "WINDOWS");
    }

    bool last_message_contains(const std::string& text) {
        const auto& shown = system_messages(session);
        return !shown.empty() && shown.back().text.find(text) != std::string::npos;
    }

    SessionFolder folder;
    Session session;
    SessionScope scope;
};

// The whole road of a program: found by name on the search path, its import bound by ordinal to a
// library found in the System directory, a second copy started from inside the first by WinExec.
TEST_F(LoaderTest, TwoInstancesKeepTheirOwnDataBesideTheLibrarysSharedData) {
    ASSERT_EQ(_chdir("C:\\WINDOWS\\SYSTEM"), 0);
    UINT first = start_program(session, "fixprog first");
    ASSERT_GT(first, 31u);
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);

    EXPECT_EQ(trace("FixProg first", "Instance"), first);
    EXPECT_EQ(trace("FixProg first", "Previous"), 0);
    EXPECT_EQ(trace("FixProg first", "Show"), 1);
    int second = trace("FixProg first", "Started");
    EXPECT_GT(second, 31);
    EXPECT_EQ(trace("FixProg second", "Instance"), second);
    // WinExec returned only after the second copy ran, and the first was still running then.
    EXPECT_EQ(trace("FixProg second", "Previous"), static_cast<int>(first));
    EXPECT_EQ(trace("FixProg second", "Show"), 3);
    EXPECT_EQ(trace("FixProg second", "Usage"), 2); // two copies ran then
    EXPECT_EQ(trace("FixProg first", "Usage"), 1);  // the second had ended

    // Each copy counted its own start; the library counted both calls.
    EXPECT_EQ(trace("FixProg first", "Own"), 1);
    EXPECT_EQ(trace("FixProg second", "Own"), 1);
    EXPECT_EQ(trace("FixProg first", "Shared"), 1);
    EXPECT_EQ(trace("FixProg second", "Shared"), 2);
    EXPECT_EQ(trace("FixProg first", "Library"), trace("FixProg second", "Library"));
    EXPECT_EQ(trace("FixProg first", "Heap"), 1);
    EXPECT_EQ(trace("FixProg second", "Peeked"), 11); // the first copy's variable, not its own
    EXPECT_EQ(trace_text("FixProg first", "Path"), "C:\\WINDOWS\\FIXPROG.EXE");
    // Each copy started in its starter's current directory, not its own.
    EXPECT_EQ(trace_text("FixProg first", "Directory"), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(trace_text("FixProg second", "Directory"), "C:\\WINDOWS\\SYSTEM");

    // The library's entry ran once, its WEP when the second program let it go; nothing is left.
    EXPECT_EQ(trace("FixLib", "Loads"), 1);
    EXPECT_EQ(trace("FixLib", "Exits"), 1);
    EXPECT_EQ(session.handles().count(HandleKind::Module), 0u);
    EXPECT_EQ(session.handles().count(HandleKind::Instance), 0u);
    EXPECT_EQ(folder.mapped_copies(), 0u);
}

// Imports are looked for in the program's directory, the current directory, the Windows and
// System directories, then PATH: the first place that has the file wins.
TEST_F(LoaderTest, ImportsFollowTheSearchOrder) {
    struct Case {
        std::vector<const char*> folders; // where FIXLIB.DLL lies, besides WINDOWS\SYSTEM
        const char* path_directory;       // the session's PATH
        const char* expected;
    };
    const Case cases[] = {
        {{"APP", "CUR", "WINDOWS"}, nullptr, "C:\\APP\\FIXLIB.DLL"},
        {{"CUR", "WINDOWS"}, nullptr, "C:\\CUR\\FIXLIB.DLL"},
        {{"WINDOWS", "LIBS"}, "C:\\LIBS", "C:\\WINDOWS\\FIXLIB.DLL"},
        {{}, nullptr, "C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"},
    };
    folder.install("FIXPROG.EXE", "APP");
    std::filesystem::create_directories(folder.drive() / "CUR");
    ASSERT_EQ(_chdir("C:\\CUR"), 0);
    for (const Case& c : cases) {
        for (const char* place : {"APP", "CUR", "WINDOWS", "LIBS"})
            std::filesystem::remove(folder.drive() / place / "FIXLIB.DLL");
        for (const char* place : c.folders)
            folder.install("FIXLIB.DLL", place);
        Loader::of(session).set_search_path(c.path_directory
                                                ? std::vector<std::string>{c.path_directory}
                                                : std::vector<std::string>{});
        ASSERT_GT(start_program(session, "C:\\APP\\FIXPROG"), 31u) << c.expected;
        char path[128] = "";
        GetModuleFileName(GetModuleHandle("FIXLIB"), path, sizeof path);
        EXPECT_STREQ(path, c.expected);
        EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    }
    // Only on PATH.
    std::filesystem::remove(folder.drive() / "WINDOWS" / "SYSTEM" / "FIXLIB.DLL");
    folder.install("FIXLIB.DLL", "LIBS");
    Loader::of(session).set_search_path({"C:\\LIBS"});
    ASSERT_GT(start_program(session, "C:\\APP\\FIXPROG"), 31u);
    char path[128] = "";
    GetModuleFileName(GetModuleHandle("FIXLIB"), path, sizeof path);
    EXPECT_STREQ(path, "C:\\LIBS\\FIXLIB.DLL");
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
}

// The session's PATH is its settings' [environment] PATH, read when the loader is made: a DOS
// list whose blanks, empty entries and trailing backslashes do not count.
TEST_F(LoaderTest, PathComesFromTheSessionSettings) {
    {
        std::ofstream ini(folder.root() / "session.ini", std::ios::binary);
        ini << "[display]\r\ndriver=svga\r\n[Environment]\r\nPath= C:\\DOS ;;C:\\LIBS\\;C:\\\r\n";
    }
    EXPECT_EQ(Loader::of(session).search_path(),
              (std::vector<std::string>{"C:\\DOS", "C:\\LIBS", "C:\\"}));
    std::filesystem::remove(folder.drive() / "WINDOWS" / "SYSTEM" / "FIXLIB.DLL");
    folder.install("FIXLIB.DLL", "LIBS");
    ASSERT_GT(start_program(session, "FIXPROG"), 31u);
    char path[128] = "";
    GetModuleFileName(GetModuleHandle("FIXLIB"), path, sizeof path);
    EXPECT_STREQ(path, "C:\\LIBS\\FIXLIB.DLL");
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);

    EXPECT_TRUE(Loader::parse_path_list("").empty());
    EXPECT_TRUE(Loader::parse_path_list(" ; ;").empty());
}

TEST_F(LoaderTest, AMissingOrdinalRefusesTheProgramWithTheMessage) {
    EXPECT_EQ(start_program(session, "FIXBAD"), 20u);
    EXPECT_TRUE(last_message_contains("FIXBAD.EXE needs entry 4 of FIXLIB"));
    EXPECT_TRUE(session.scheduler().tasks().empty());
    // The library it had bound meanwhile was loaded and let go again.
    EXPECT_EQ(trace("FixLib", "Loads"), 1);
    EXPECT_EQ(trace("FixLib", "Exits"), 1);
    EXPECT_EQ(session.handles().count(HandleKind::Module), 0u);
    EXPECT_EQ(folder.mapped_copies(), 0u);
}

TEST_F(LoaderTest, AMissingLibraryRefusesTheProgramWithTheMessage) {
    std::filesystem::remove(folder.drive() / "WINDOWS" / "SYSTEM" / "FIXLIB.DLL");
    EXPECT_EQ(start_program(session, "FIXPROG"), 2u);
    EXPECT_TRUE(last_message_contains("Cannot find FIXLIB.DLL, which FIXPROG.EXE needs."));
    EXPECT_EQ(session.handles().count(HandleKind::Module), 0u);
}

TEST_F(LoaderTest, TheLoadEntryRunsOnceAndWepAtTheLastRelease) {
    HINSTANCE library = LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL");
    ASSERT_GT(library, 31);
    EXPECT_EQ(LoadLibrary("fixlib.dll"), library); // by name on the search path: the same one
    EXPECT_EQ(LoadLibrary("FixLib"), library);     // ".DLL" is understood
    EXPECT_EQ(GetModuleUsage(library), 3);
    FreeLibrary(library);
    EXPECT_EQ(trace("FixLib", "Loads"), 1);
    auto heap_size = proc_as<WORD (*)()>(GetProcAddress(library, MAKEINTRESOURCE(5)));
    ASSERT_NE(heap_size, nullptr);
    EXPECT_EQ(heap_size(), 1024); // the definition's heap size reached the entry

    std::vector<uint16_t> unloaded;
    Loader::of(session).add_unload_hook([&](uint16_t instance) {
        EXPECT_EQ(trace("FixLib", "Exits"), 1); // after WEP, while the mapping is still there
        unloaded.push_back(instance);
    });
    FreeLibrary(library);
    EXPECT_EQ(GetModuleUsage(library), 1);
    EXPECT_EQ(trace("FixLib", "Exits"), -1);
    EXPECT_TRUE(unloaded.empty());
    FreeLibrary(library);
    EXPECT_EQ(trace("FixLib", "Exits"), 1);
    EXPECT_EQ(unloaded, std::vector<uint16_t>{library});
    EXPECT_EQ(GetModuleHandle("FIXLIB"), 0);
    EXPECT_EQ(folder.mapped_copies(), 0u);
    FreeLibrary(library); // a stale handle changes nothing
    EXPECT_EQ(trace("FixLib", "Exits"), 1);
}

// A library's own imports load with it; at its last release its WEP runs before the libraries it
// imports are let go.
TEST_F(LoaderTest, ALibraryBindsItsOwnImportsAndExitsBeforeThem) {
    folder.install("FIXMID.DLL", "WINDOWS\\SYSTEM");
    HINSTANCE middle = LoadLibrary("FIXMID");
    ASSERT_GT(middle, 31);
    HMODULE lower = GetModuleHandle("FIXLIB");
    ASSERT_NE(lower, 0);
    EXPECT_EQ(GetModuleUsage(lower), 1);
    auto call = proc_as<short (*)()>(GetProcAddress(middle, "FIXMIDCALL"));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call(), 101);
    FreeLibrary(lower); // one too many: FIXMID's binding keeps FIXLIB loaded
    EXPECT_EQ(GetModuleUsage(lower), 1);
    EXPECT_EQ(call(), 102);
    FreeLibrary(middle);
    EXPECT_EQ(trace_text("FixLib", "ExitOrder"), "FIXMID FIXLIB");
    EXPECT_EQ(GetModuleHandle("FIXLIB"), 0);
    EXPECT_EQ(folder.mapped_copies(), 0u);
}

TEST_F(LoaderTest, ALoadEntryAnsweringZeroFailsTheLoad) {
    WritePrivateProfileString("FixLib", "Refuse", "1", kTrace);
    EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"), 20);
    EXPECT_EQ(GetModuleHandle("FIXLIB"), 0);
    EXPECT_EQ(trace("FixLib", "Exits"), -1); // no WEP for a library that never loaded
    EXPECT_EQ(folder.mapped_copies(), 0u);
}

TEST_F(LoaderTest, LoadLibraryAnswersErrorCodes) {
    std::filesystem::path text = folder.drive() / "WINDOWS" / "NOTAMOD.DLL";
    { std::ofstream(text) << "just text"; }
    EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\NOTAMOD.DLL"), 11);
    EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\FIXPROG.EXE"), 5);
    EXPECT_EQ(LoadLibrary("C:\\NOWHERE\\FIXLIB.DLL"), 3);
    EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\ABSENT.DLL"), 2);
    EXPECT_TRUE(last_message_contains("Cannot find C:\\WINDOWS\\ABSENT.DLL"));
    size_t shown = system_messages(session).size();
    SetErrorMode(SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(LoadLibrary("ABSENT.DLL"), 2);
    EXPECT_EQ(system_messages(session).size(), shown);
    EXPECT_EQ(session.handles().count(HandleKind::Module), 0u);
    EXPECT_EQ(folder.mapped_copies(), 0u);
}

TEST_F(LoaderTest, ExportsAreFoundByNameAndByOrdinal) {
    HINSTANCE library = LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL");
    ASSERT_GT(library, 31);
    FARPROC by_name = GetProcAddress(library, "FIXSHARED");
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(GetProcAddress(library, "fixshared"), by_name);
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(2)), by_name);
    HMODULE module = GetModuleHandle("FixLib");
    EXPECT_NE(module, 0);
    EXPECT_EQ(GetModuleHandle("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"), module);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(2)), by_name);
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(4)), nullptr);
    EXPECT_EQ(GetProcAddress(library, "NOSUCH"), nullptr);
    EXPECT_EQ(GetProcAddress(0x7777, "FIXSHARED"), nullptr);

    char path[128];
    EXPECT_EQ(GetModuleFileName(module, path, sizeof path), 28);
    EXPECT_STREQ(path, "C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL");
    EXPECT_EQ(GetModuleFileName(library, path, 8), 7);
    EXPECT_STREQ(path, "C:\\WIND");
    FreeLibrary(library);
}

TEST_F(LoaderTest, TwoSessionsInOneProcessDoNotShareModuleData) {
    SessionFolder other_folder_holder("-other");
    other_folder_holder.install("FIXLIB.DLL", "WINDOWS\\SYSTEM");
    Session other(other_folder_holder.root());

    HINSTANCE here = LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL");
    auto here_call = proc_as<short (*)()>(GetProcAddress(here, MAKEINTRESOURCE(2)));
    ASSERT_NE(here_call, nullptr);
    short (*there_call)() = nullptr;
    {
        SessionScope there(other);
        HINSTANCE library = LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL");
        there_call = proc_as<short (*)()>(GetProcAddress(library, MAKEINTRESOURCE(2)));
    }
    ASSERT_NE(there_call, nullptr);
    EXPECT_NE(there_call, here_call);
    EXPECT_EQ(here_call(), 1);
    EXPECT_EQ(here_call(), 2);
    EXPECT_EQ(there_call(), 1);
}

TEST_F(LoaderTest, ARunningModulesFileCanBeDeleted) {
    HINSTANCE library = LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL");
    auto call = proc_as<short (*)()>(GetProcAddress(library, "FIXSHARED"));
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(std::filesystem::remove(folder.drive() / "WINDOWS" / "SYSTEM" / "FIXLIB.DLL"));
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"), library); // still loaded
    FreeLibrary(library);
    FreeLibrary(library);
    EXPECT_EQ(trace("FixLib", "Exits"), 1);
    EXPECT_EQ(folder.mapped_copies(), 0u);
    EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"), 2); // and now it is gone
}

TEST_F(LoaderTest, WinExecAnswersErrorCodes) {
    EXPECT_EQ(start_program(session, ""), 2u);
    EXPECT_EQ(start_program(session, "NOSUCH"), 2u);
    EXPECT_EQ(start_program(session, "C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"), 11u);
    EXPECT_TRUE(session.scheduler().tasks().empty());
}

TEST_F(LoaderTest, ASessionEndingWithATaskStillWaitingLetsEveryModuleGo) {
    {
        Session other(folder.root());
        SessionScope there(other);
        start_inline_task(other, "Holder", [&](uint16_t) {
            EXPECT_GT(LoadLibrary("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL"), 31);
            other.scheduler().block([] { return false; });
            return 0;
        });
        EXPECT_TRUE(other.scheduler().run_until_idle().idle);
        EXPECT_EQ(folder.mapped_copies(), 1u);
    }
    EXPECT_EQ(folder.mapped_copies(), 0u);
    EXPECT_EQ(trace("FixLib", "Loads"), 1);
}

// Copies that a crashed run left behind go when a loader next starts in the folder; those of a
// process still running stay.
TEST_F(LoaderTest, StaleModuleCopiesOfEndedProcessesAreDeleted) {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    std::filesystem::path copies = folder.root() / ".modules";
    std::filesystem::create_directories(copies);
    std::filesystem::path stale = copies / (std::to_string(child) + "-1-1-FIXLIB.DLL");
    std::filesystem::path live = copies / (std::to_string(::getpid()) + "-99-1-FIXLIB.DLL");
    std::ofstream(stale) << "x";
    std::ofstream(live) << "x";
    Session other(folder.root());
    Loader::of(other);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
}

// Handles that name nothing, or something of another kind, are refused with each call's failure
// value.
TEST_F(LoaderTest, TheModuleAndResourceCallsRefuseWrongHandles) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16); // a live handle of another kind
    char text[16] = "x";
    BYTE data[4];
    for (HANDLE wrong : {HANDLE(0), HANDLE(0x7777), block}) {
        EXPECT_EQ(GetModuleUsage(wrong), 0);
        EXPECT_EQ(GetModuleFileName(wrong, text, sizeof text), 0);
        EXPECT_EQ(GetProcAddress(wrong, MAKEINTRESOURCE(1)), nullptr);
        EXPECT_EQ(FindResource(wrong, "PORT", RT_ICON), 0);
        EXPECT_EQ(LoadResource(wrong, wrong), 0);
        EXPECT_EQ(SizeofResource(wrong, wrong), 0u);
        EXPECT_EQ(LoadString(wrong, 1, text, sizeof text), 0);
        EXPECT_EQ(GetInstanceData(wrong, data, sizeof data), 0);
        FreeLibrary(wrong);
    }
    EXPECT_EQ(LockResource(block), nullptr); // a global block LoadResource did not make
    EXPECT_TRUE(FreeResource(block));
    EXPECT_NE(GlobalLock(block), nullptr); // and it was left alone
    EXPECT_EQ(LoadLibrary(nullptr), 2);
    EXPECT_EQ(WinExec(nullptr, 1), 2u);
    EXPECT_EQ(GetModuleHandle(nullptr), 0);
    EXPECT_EQ(GetProcAddress(0x7777, nullptr), nullptr);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(LoaderTest, AnInlineTaskHasAnInstanceWithALocalHeap) {
    HINSTANCE seen = 0;
    HLOCAL block = 0;
    Task& task = start_inline_task(session, "Editor", [&](uint16_t instance) {
        seen = current_instance();
        EXPECT_EQ(seen, instance);
        block = LocalAlloc(LMEM_MOVEABLE, 100);
        return 0;
    });
    EXPECT_EQ(task.name(), "EDITOR");
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_GT(seen, 31);
    EXPECT_NE(block, 0);
    EXPECT_EQ(session.handles().count(HandleKind::Instance), 0u);
}

} // namespace
} // namespace w16
