/*
 * Runs automation scripts on booted default sessions and checks what they report. There are two
 * routes: run_steps hands a whole script to run_script and keeps its result and log, while step
 * feeds single lines to a StepContext, whose session lives on between them so that a test can look
 * into it. Exit code 0 means that every step held, 1 that a step failed as it ran, and 2 that the
 * script was refused before it ran. Host files lie in scratch folders, with outputs apart from the
 * script's own files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "kernel/program_start.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "session/script.h"
#include "session/script_runner.h"
#include "session/script_steps.h"
#include "platform/session/session_test_support.h"
#include "user/session_user.h"

#include <windows.h>

namespace w16::session {
namespace {

namespace fs = std::filesystem;

using session_test::ScratchFolder;

// Keeps the log beside the result, so a failed expectation can print what the script went through.
struct RunSeen {
    ScriptRunResult result;
    std::string log;
};

RunSeen run_steps(const std::string& script, const ScratchFolder& folder) {
    // An existing folder is no error here, so a test may call this several times with one scratch
    // folder. Outputs of earlier runs are still there then.
    fs::create_directories(folder.path() / "out");
    std::ostringstream log;
    ScriptRunOptions options;
    options.script_dir = folder.path();
    options.out_dir = folder.path() / "out";
    options.log = &log;
    // Initializers in braces are evaluated from left to right, so the script has written its log
    // before log.str() copies it. Passing the two as arguments of a function call would not
    // promise that order.
    RunSeen out{run_script(script, options), log.str()};
    return out;
}

// One row of the table below. For exit code 0 the line and the message go unchecked. An empty
// `seen` is found in any message, so such a row checks only the exit code and the line.
struct ScriptCase {
    const char* name;
    const char* script;
    int exit_code;
    int line;         // the failing line, for exit codes 1 and 2
    const char* seen; // a part of the message that names what was seen
};

// Failure messages show the name of the case instead of the raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// Each script runs on a fresh default session; a failing one names its line and what it saw.
const ScriptCase kCases[] = {
    {"BootedSessionAsDescribed",
     "boot\n"
     "expect window \"Notepad - README.TXT\" normal\n"
     "expect window \"Office Laser LPT1:\" minimized\n"
     "expect icon \"Office Laser LPT1:\" KESTRA.EXE PORT\n"
     "expect no-window \"Clipboard Viewer\"\n"
     "expect no-dialog\n"
     "expect clipboard\n"
     "expect jobs 0\n"
     "expect cursor arrow\n"
     "expect profile WIN.INI windows device \"Office Laser,OFFLASER,LPT1:\"\n"
     "expect profile WIN.INI windows nothing \"\"\n"
     "expect file C:\\WINDOWS\\README.TXT\n"
     "expect no-file C:\\WINDOWS\\NOTHING.TXT\n",
     0, 0, ""},
    {"PreparationBeforeBootReachesThePrograms",
     "profile QUILLMAR.INI kestra Hotkey \"6\"\n"
     "profile WIN.INI windows device \"Dot Matrix,DOTMATRX,LPT3:\"\n"
     "delete C:\\WINDOWS\\README.TXT\n"
     "expect window \"Dot Matrix LPT3:\" minimized\n"
     "expect no-file C:\\WINDOWS\\README.TXT\n"
     "expect profile QUILLMAR.INI Kestra hotkey \"6\"\n",
     0, 0, ""},
    {"TypedTextAndClipboardSteps",
     "type \"Hi!\"\n"
     "key ctrl+a\n"
     "clip text \"copied\"\n"
     "expect clipboard CF_TEXT\n"
     "clip clear\n"
     "expect clipboard\n",
     0, 0, ""},
    {"MissingWindowNamesTheWindows", "boot\nexpect window \"Paintbrush\"\n", 1, 2,
     "the windows are"},
    {"WrongStateOfAWindow", "expect window \"Office Laser LPT1:\" normal\n", 1, 1, "is minimized"},
    {"WindowThatShouldNotExist", "expect no-window \"Notepad - README.TXT\"\n", 1, 1, "(normal)"},
    {"WrongProfileValue", "expect profile WIN.INI windows device \"Fax\"\n", 1, 1,
     "saw \"Office Laser,OFFLASER,LPT1:\""},
    {"WrongClipboard", "expect clipboard CF_DIB\n", 1, 1, "holds (none)"},
    {"NoDialogOpen", "expect dialog * \"Hello\"\n", 1, 1, "no dialog is open"},
    {"NoMenuOpen", "menu \"Restore\"\n", 1, 1, "no menu is open"},
    {"WrongJobCount", "expect jobs 2\n", 1, 1, "saw 0"},
    {"MissingFile", "expect file C:\\NOTHING.TXT\n", 1, 1, "does not exist"},
    {"FileOfAnotherSize", "expect file C:\\WINDOWS\\README.TXT size=3\n", 1, 1, "expected size 3"},
    {"NoSuchPage", "page 1 1 page.png\n", 1, 1, "there is no job 1"},
    {"DisplayAfterBoot", "boot\ndisplay vga\n", 1, 2, "before the session boots"},
    {"StartOfAMissingProgram", "start \"NOSUCH.EXE\"\n", 1, 1, "WinExec answered 2"},
    {"UnknownStep", "boot\nfrobnicate 3\n", 2, 2, ""},
    {"UnterminatedText", "type \"open\n", 2, 1, ""},
    {"UnknownKey", "key ctrl+banana\n", 2, 1, ""},
    {"PutOutsideTheScriptsFolder", "put ../secret.txt C:\\SECRET.TXT\n", 2, 1, "beside"},
    {"PutOfAnAbsoluteHostPath", "put /etc/hostname C:\\HOST.TXT\n", 2, 1, "beside"},
    {"ScreenshotIntoAnotherFolder", "screenshot ../shot.png\n", 2, 1, "a file name"},
    {"ScreenshotIntoASubfolder", "screenshot sub/shot.png\n", 2, 1, "a file name"},
    {"PageOutsideTheOutputs", "page 1 1 ..\\page.png\n", 2, 1, "a file name"},
};

// Holds no state of its own; each case makes its scratch folder in the test body.
class ScriptRunnerCase : public testing::TestWithParam<ScriptCase> {};

// A failing script must give its line twice, in the result for callers and as "line N" in the log
// for readers. A script that holds must say so in the log, so an exit code of 0 alone is not
// enough.
TEST_P(ScriptRunnerCase, ExitsAsItShould) {
    const ScriptCase& c = GetParam();
    ScratchFolder folder;
    RunSeen r = run_steps(c.script, folder);
    EXPECT_EQ(r.result.exit_code, c.exit_code) << r.log;
    if (c.exit_code != 0) {
        EXPECT_EQ(r.result.line, c.line) << r.log;
        EXPECT_NE(r.result.message.find(c.seen), std::string::npos) << r.result.message;
        EXPECT_NE(r.log.find("line " + std::to_string(c.line)), std::string::npos) << r.log;
    } else {
        EXPECT_NE(r.log.find("every step held"), std::string::npos) << r.log;
    }
}

// GoogleTest builds the test's name from this, so a case's name must be unique and made of letters
// and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptRunnerCase, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptRunner, PutsAFileBesideTheScriptAndWritesOutputsByName) {
    ScratchFolder folder;
    // Binary mode keeps the line end as written. The text is 6 characters plus CR and LF, the 8
    // bytes that the size=8 step asks for.
    std::ofstream(folder.path() / "note.txt", std::ios::binary) << "a note\r\n";
    RunSeen r = run_steps("put note.txt C:\\WINDOWS\\NOTE.TXT\n"
                          "expect file C:\\WINDOWS\\NOTE.TXT size=8\n"
                          "screenshot screen.png\n"
                          "keep C:/WINDOWS/NOTE.TXT\n",
                          folder);
    // The checks below read files that the script writes, so they have no meaning if it stopped
    // early.
    ASSERT_EQ(r.result.exit_code, 0) << r.log;
    EXPECT_TRUE(fs::exists(folder.path() / "out" / "screen.png"));
    // A kept file takes only its name into the outputs, whichever separator the path used.
    EXPECT_EQ(session_test::file_bytes(folder.path() / "out" / "NOTE.TXT"), "a note\r\n");
    // A path that ends in its separator has no file name to keep. It gets past the parser and
    // fails as the step runs, hence 1 and not 2.
    EXPECT_EQ(run_steps("keep C:\\WINDOWS\\\n", folder).result.exit_code, 1);
    // The parser judges only the form of a host path; that the file is missing shows when the step
    // runs, so this is 1 as well.
    EXPECT_EQ(run_steps("put missing.txt C:\\M.TXT\n", folder).result.exit_code, 1);
}

TEST(ScriptRunner, TwoClicksOnAnIconNeverMakeADoubleClick) {
    ScratchFolder folder;
    // A double click on Kestra's icon switches the orientation; two single clicks open and close
    // its system menu and leave the orientation as it was.
    RunSeen clicks = run_steps("icon \"Office Laser LPT1:\" click\n"
                               "key esc\n"
                               "icon \"Office Laser LPT1:\" click\n"
                               "key esc\n"
                               "expect icon \"Office Laser LPT1:\" KESTRA.EXE PORT\n"
                               "expect profile WIN.INI \"Office Laser,LPT1:\" Orientation \"\"\n",
                               folder);
    EXPECT_EQ(clicks.result.exit_code, 0) << clicks.log;

    // No Esc comes between these clicks, so nothing in the script itself keeps them apart. The
    // orientation must still stay at PORT.
    RunSeen twice = run_steps("icon \"Office Laser LPT1:\" click\n"
                              "icon \"Office Laser LPT1:\" click\n"
                              "key esc\n"
                              "expect icon \"Office Laser LPT1:\" KESTRA.EXE PORT\n",
                              folder);
    EXPECT_EQ(twice.result.exit_code, 0) << twice.log;

    // The opposite case: one dblclick step must switch to LAND and write 2 to WIN.INI, and another
    // must switch back. The window staying minimized with no dialog shows that the double click
    // did nothing else.
    RunSeen dbl = run_steps("icon \"Office Laser LPT1:\" dblclick\n"
                            "expect no-dialog\n"
                            "expect window \"Office Laser LPT1:\" minimized\n"
                            "expect icon \"Office Laser LPT1:\" KESTRA.EXE LAND\n"
                            "expect profile WIN.INI \"Office Laser,LPT1:\" Orientation \"2\"\n"
                            "icon \"Office Laser LPT1:\" dblclick\n"
                            "expect icon \"Office Laser LPT1:\" KESTRA.EXE PORT\n",
                            folder);
    EXPECT_EQ(dbl.result.exit_code, 0) << dbl.log;
}

// Steps run one by one on one session, for scripts that need to know where something lies.

StepOutcome step(StepContext& context, const std::string& line) {
    // The caller gives one line without its line end. Only the first parsed step is run below, so
    // the line must hold a step and not just a comment.
    ParsedScript parsed = parse_script(line + "\n");
    EXPECT_FALSE(parsed.error) << line;
    // EXPECT_FALSE records the failure but goes on, so this return is what keeps the code below
    // from indexing the steps of a script that did not parse.
    if (parsed.error)
        return {false, parsed.error->message};
    // The first call boots the session and later calls find it booted. A step that must come
    // before the boot, such as display, therefore cannot be tested through this helper.
    if (!context.booted()) {
        EXPECT_EQ(context.ensure_booted(), "");
    }
    return context.run(parsed.steps[0]);
}

// The clipboard's CF_DIB as another program reads it, cut to `size` bytes (a global block may be
// larger than what was put in it).
std::string clipboard_dib(Session& session, size_t size) {
    std::string bytes;
    // The clipboard is read from a task of its own, as a program would do it. If it cannot be
    // opened, or holds no CF_DIB, bytes stays empty and the caller's comparison fails.
    start_inline_task(session, "READER", [&](uint16_t) {
        if (!OpenClipboard(0))
            return 1;
        // The block still belongs to the clipboard, so it is locked and unlocked here but not
        // freed.
        if (HGLOBAL block = GetClipboardData(CF_DIB)) {
            const char* data = static_cast<const char*>(GlobalLock(block));
            // The smaller of the two sizes bounds the copy, so a block shorter than expected gives
            // a short string instead of a read past its end.
            bytes.assign(data, std::min<size_t>(size, GlobalSize(block)));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return 0;
    });
    (void)session.scheduler().run_until_idle();
    return bytes;
}

// A BMP file whose pixels begin after a gap reaches the clipboard as a packed DIB of its header,
// its colour table and its pixels; only files of the script's own folder are read.
TEST(ScriptRunner, ClipBmpTakesThePixelsWhereTheFileSaysAndStaysBesideTheScript) {
    ScratchFolder folder;
    // The file is put together by hand as a 14-byte file header, this 40-byte info header, 8 bytes
    // of colours, a 6-byte gap and 4 bytes of pixels, 72 bytes in all.
    std::string info(40, '\0');
    // Writes the low byte first, as BMP fields are stored: 72 becomes 48 00 00 00 in hex. The
    // string must already reach at least 4 bytes past `at`.
    auto put32 = [](std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(info, 0, 40);
    put32(info, 4, 8); // 8 x 1
    put32(info, 8, 1);
    info[12] = 1;                                   // planes
    info[14] = 1;                                   // 1 bit
    // The length is given because the bytes begin with zeros, at which a plain C string would end.
    // The same goes for the pixels.
    std::string table("\0\0\0\0\xFF\xFF\xFF\0", 8); // black, white
    // Eight pixels of 1 bit take one byte, and BMP rows are padded to a multiple of 4 bytes.
    std::string pixels("\xA5\0\0\0", 4);
    std::string file =
        "BM" + std::string(12, '\0') + info + table + std::string(6, '\xEE') + pixels;
    // The size can be filled in only now that the whole file is joined.
    put32(file, 2, static_cast<uint32_t>(file.size()));
    // The pixels begin at 68, though the colour table already ends at 62. A reader that took them
    // right after the table would get the 0xEE filler.
    put32(file, 10, 14 + 40 + 8 + 6);
    std::ofstream(folder.path() / "gap.bmp", std::ios::binary) << file;
    fs::create_directories(folder.path() / "outside");
    std::ofstream(folder.path() / "outside" / "far.bmp", std::ios::binary) << file;

    ScriptRunOptions options;
    options.script_dir = folder.path() / "scripts";
    fs::create_directories(options.script_dir);
    fs::copy_file(folder.path() / "gap.bmp", options.script_dir / "gap.bmp");
    // The link's name lies beside the script but its target does not, so the path's text alone
    // gives nothing away; the step has to find where the link leads.
    fs::create_symlink(folder.path() / "outside" / "far.bmp", options.script_dir / "link.bmp");
    StepContext context(options);
    StepOutcome clipped = step(context, "clip bmp gap.bmp");
    ASSERT_TRUE(clipped.ok) << clipped.message;
    // 52 is 40 + 8 + 4: header, colours and pixels, without the file header and the gap.
    EXPECT_EQ(clipboard_dib(context.automation().session(), 52), info + table + pixels);

    StepOutcome linked = step(context, "clip bmp link.bmp");
    EXPECT_FALSE(linked.ok);
    EXPECT_NE(linked.message.find("leads out of the script's folder"), std::string::npos)
        << linked.message;

    // Pixels said to begin inside the colour table, or past the end, are no BMP file to read.
    for (uint32_t offset : {14u + 40u + 4u, static_cast<uint32_t>(file.size()) + 1}) {
        // The first offset is 58, halfway through the colour table at 54 to 62; the second is 73,
        // one past the file's 72 bytes.
        std::string broken = file;
        put32(broken, 10, offset);
        // Both rounds write to the same name, so the earlier content is cut off first.
        std::ofstream(options.script_dir / "broken.bmp", std::ios::binary | std::ios::trunc)
            << broken;
        StepOutcome refused = step(context, "clip bmp broken.bmp");
        EXPECT_FALSE(refused.ok) << offset;
        EXPECT_NE(refused.message.find("is not a BMP file"), std::string::npos) << refused.message;
    }
}

TEST(ScriptRunner, ClicksAndDoubleClicksByPosition) {
    // Default options are enough, since none of the steps here reads or writes a host file.
    StepContext context(ScriptRunOptions{});
    ASSERT_EQ(context.ensure_booted(), "");
    std::optional<user::WindowInfo> icon =
        user::SessionUser(context.automation().session()).find_window("Office Laser LPT1:");
    ASSERT_TRUE(icon);
    // Aims at the middle of the icon's rectangle, since the place of the icon is known only once
    // the session has booted.
    std::string at = std::to_string((icon->rect.left + icon->rect.right) / 2) + " " +
                     std::to_string((icon->rect.top + icon->rect.bottom) / 2);
    for (const char* line : {"click", "key esc", "click", "key esc"}) {
        // Only "click" gets the position added; the key steps run as they stand. Each Esc closes
        // the menu that the click before it opened.
        std::string text = line;
        StepOutcome o = step(context, text == "click" ? "click " + at : text);
        ASSERT_TRUE(o.ok) << line << ": " << o.message;
    }
    EXPECT_TRUE(step(context, "expect icon \"Office Laser LPT1:\" KESTRA.EXE PORT").ok);
    StepOutcome dbl = step(context, "dblclick " + at);
    ASSERT_TRUE(dbl.ok) << dbl.message;
    StepOutcome land = step(context, "expect icon \"Office Laser LPT1:\" KESTRA.EXE LAND");
    EXPECT_TRUE(land.ok) << land.message;
}

// Reaches the same pop-up in two ways, by one path joined with > and by a menu step for each
// level, and expects the same items from both. The three Esc presses between them close the three
// open levels, so the second way starts afresh.
TEST(ScriptRunner, MenuPathOpensNestedPopUps) {
    ScratchFolder folder;
    // "Printer Control Stuff" is wider than the room beside the system menu, so it opens over
    // it, under the pointer: the path still reaches its items.
    RunSeen r = run_steps("icon \"Office Laser LPT1:\" click\n"
                          "menu \"Printer Control Stuff > Landscape Orientation\"\n"
                          "expect icon \"Office Laser LPT1:\" KESTRA.EXE LAND\n"
                          "icon \"Office Laser LPT1:\" click\n"
                          "menu \"Printer Control Stuff > Change Default Printer...\"\n"
                          "expect menu \"~Office Laser on LPT1:\" \"Office Laser on LPT2:\" "
                          "\"Fax Modem on COM2:\" \"Dot Matrix on LPT3:\"\n"
                          "key esc esc esc\n"
                          "icon \"Office Laser LPT1:\" click\n"
                          "menu \"Printer Control Stuff\"\n"
                          "menu \"Change Default Printer...\"\n"
                          "expect menu \"~Office Laser on LPT1:\" \"Office Laser on LPT2:\" "
                          "\"Fax Modem on COM2:\" \"Dot Matrix on LPT3:\"\n",
                          folder);
    EXPECT_EQ(r.result.exit_code, 0) << r.log;

    // The item written with ~ in the expectations above is the grayed one. Choosing it must fail
    // with that reason and not pass as a click without effect.
    RunSeen grayed = run_steps(
        "icon \"Office Laser LPT1:\" click\n"
        "menu \"Printer Control Stuff > Change Default Printer... > Office Laser on LPT1:\"\n",
        folder);
    EXPECT_EQ(grayed.result.exit_code, 1) << grayed.log;
    EXPECT_NE(grayed.result.message.find("grayed"), std::string::npos) << grayed.result.message;

    // When an item is not found, the message lists what the menu does hold, so that the script's
    // writer can correct the name.
    RunSeen unknown = run_steps("icon \"Office Laser LPT1:\" click\n"
                                "menu \"Printer Control Stuff > Nothing Here\"\n",
                                folder);
    EXPECT_EQ(unknown.result.exit_code, 1) << unknown.log;
    EXPECT_NE(unknown.result.message.find("the menu reads \"Clear Clipboard\""), std::string::npos)
        << unknown.result.message;
}

// A task that never waits stops the script with its name; it cannot be unwound, so the check
// runs in a child process that leaves as `w16 run` does.
TEST(ScriptRunnerDeathTest, TaskThatNeverWaitsIsNamed) {
    // The threadsafe style starts the test program anew for the child instead of only forking it,
    // so the child does not inherit a process with other threads in the middle of their work.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The session lies in a folder of this process, so nothing of the child is left behind.
    ScratchFolder folder;
    ASSERT_TRUE(setup_default_session(folder.path() / "session").ok());
    ScriptRunOptions options;
    options.session_dir = folder.path() / "session";
    // The child prints the step's message to its error output, where the pattern is matched. Code
    // 3 tells a failed boot from the expected 1, and 0 would mean that the idle step held. The
    // watchdog limit is lowered only after the boot, so the boot itself does not have to fit into
    // 300 ms.
    EXPECT_EXIT(
        {
            StepContext context(options);
            if (!context.ensure_booted().empty())
                std::_Exit(3);
            context.automation().scheduler().set_watchdog_limit(std::chrono::milliseconds(300));
            start_inline_task(context.automation().session(), "SPINNER", [](uint16_t) {
                // The flag is volatile so that the compiler has to read it each time round and
                // cannot drop the empty loop.
                for (volatile bool spin = true; spin;) {
                }
                return 0;
            });
            StepOutcome outcome = context.run(parse_script("idle\n").steps[0]);
            std::cerr << outcome.message << std::endl;
            std::_Exit(outcome.ok ? 0 : 1);
        },
        testing::ExitedWithCode(1), "the task SPINNER ran too long without waiting");
}

} // namespace
} // namespace w16::session
