/*
 * Checks the script language by itself, with no session booted. parse_script turns a text into
 * steps or into one error with a line and a message, and the tests look at both sides: names,
 * arguments, options and escapes of what parses, and the exact wording for what does not. The
 * helpers for code page 1252 and for key chords are called directly too. Two folders of sample
 * scripts from the source tree widen the check beyond the cases written here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/session/session_test_support.h"
#include "session/script.h"
#include "session/script_verbs.h"

namespace w16::session {
namespace {

TEST(Script, ParsesStepsQuotesOptionsAndComments) {
    ParsedScript parsed =
        parse_script("# a demonstration\n"
                     "display svga 640x480\n"
                     "\n"
                     "type \"a \\\"b\\\"\\n\\tc\\\\\"   # trailing comment\n"
                     "key ctrl+shift+s alt+f4\n"
                     "expect job 1 \"Kestra Screen\" printer=\"Office Laser\" port=LPT1: pages=1\n"
                     "expect menu \"Restore\" - ~Size\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    ASSERT_EQ(parsed.steps.size(), 5u);
    EXPECT_EQ(parsed.steps[0].line, 2);
    // A WxH argument travels as one number, the width in the upper 32 bits and the height in the
    // lower 32.
    EXPECT_EQ(parsed.steps[0].number(1), int64_t{640} << 32 | 480);
    EXPECT_EQ(parsed.steps[1].name, "type");
    // The escapes are resolved by now: \" is a quote, \n and \t are control characters and a
    // doubled backslash is a single one. The comment after the closing quote is gone.
    EXPECT_EQ(parsed.steps[1].text(0), "a \"b\"\n\tc\\");
    EXPECT_TRUE(parsed.steps[1].args[0].quoted);
    EXPECT_EQ(parsed.steps[2].args.size(), 2u);
    const ScriptStep& job = parsed.steps[3];
    // Here the step's name takes two words, so the arguments are counted from the word after
    // "job".
    EXPECT_EQ(job.name, "expect job");
    EXPECT_EQ(job.verb, find_step_verb("expect job"));
    EXPECT_EQ(job.number(0), 1);
    EXPECT_EQ(job.option("printer"), "Office Laser");
    EXPECT_EQ(job.option("port"), "LPT1:");
    EXPECT_EQ(job.option_arg("pages")->number, 1);
    // An option that was not written gives nullopt, which sets it apart from one with an empty
    // value.
    EXPECT_EQ(job.option("state"), std::nullopt);
    // Options are kept apart from the arguments, which leaves the job's number and its document.
    EXPECT_EQ(job.args.size(), 2u);
    EXPECT_EQ(parsed.steps[4].args.size(), 3u);
}

// Scripts are UTF-8 while the session's texts are single bytes. The two encoded characters become
// BE and 80 in hex, and the \x escapes give their byte directly, even a zero.
TEST(Script, TurnsTextsIntoCodePage1252) {
    ParsedScript parsed = parse_script("type \"\xC2\xBE \xE2\x82\xAC \\xBE\\x00\"\n");
    ASSERT_FALSE(parsed.error);
    // The length of 6 is spelled out because the last byte is a zero, which a plain C string would
    // lose.
    EXPECT_EQ(parsed.steps[0].text(0), std::string("\xBE \x80 \xBE\0", 6));
    // A backslash before a letter that makes no escape, as in \W or \q, stays as written, so such
    // DOS paths need no doubling inside quotes.
    ParsedScript quoted = parse_script("start \"C:\\WINDOWS\\KESTRA.EXE \\q\"\n");
    ASSERT_FALSE(quoted.error);
    EXPECT_EQ(quoted.steps[0].text(0), "C:\\WINDOWS\\KESTRA.EXE \\q");
    // Outside quotes not even \x is an escape, so \xab remains four characters of the path.
    ParsedScript path = parse_script("delete C:\\TEMP\\xab.txt\n");
    ASSERT_FALSE(path.error);
    EXPECT_EQ(path.steps[0].text(0), "C:\\TEMP\\xab.txt");
    EXPECT_EQ(utf8_to_cp1252("\xE2\x80\x94"), std::string("\x97"));
    EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD"), std::nullopt); // no cp1252 form
    EXPECT_EQ(utf8_to_cp1252("\xC3"), std::nullopt);         // cut short
}

// A line that does not parse names its line, shows the step's form and says what was wrong in
// it; numbers out of their range are refused here, before anything runs.
TEST(Script, RefusesLinesThatDoNotParseWithTheFormAndTheFault) {
    // One script with the line and the whole message it must give. The wait rows show where two
    // messages part: 2147483647 is a number out of range, while a value of twenty nines does not
    // count as a number at all, and neither does +5.
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"boot\nclick 10\n", 2, "click X Y: takes 2 arguments, got 1"},
        {"type \"open\n", 1, "type \"TEXT\": a quoted text is not closed"},
        {"idle\nidle\nfly away\n", 3, "unknown step 'fly'"},
        {"expect jobs x\n", 1, "expect jobs N: N must be a number, got 'x'"},
        {"expect jobs\n", 1, "expect jobs N: takes 1 argument, got 0"},
        {"expect\n", 1,
         "expect needs one of window, no-window, icon, dialog, no-dialog, menu, "
         "hint, list, jobs, job, clipboard, profile, file, no-file, cursor, drawn, caret"},
        {"expect colour red\n", 1, "unknown step 'expect colour'"},
        {"wait 2147483647\n", 1, "wait MS: MS must be from 0 to 86400000, got '2147483647'"},
        {"wait -1\n", 1, "wait MS: MS must be from 0 to 86400000, got '-1'"},
        {"wait 99999999999999999999\n", 1,
         "wait MS: MS must be a number, got '99999999999999999999'"},
        {"wait +5\n", 1, "wait MS: MS must be a number, got '+5'"},
        {"click 40000 1\n", 1, "click X Y: X must be from -32768 to 32767, got '40000'"},
        {"field 70000 \"x\"\n", 1, "field ID \"TEXT\": ID must be from 0 to 65535, got '70000'"},
        {"port LPT1: -5\n", 1, "port PORT MS: MS must be from 0 to 600000, got '-5'"},
        {"page 0 1 p.png\n", 1, "page JOB PAGE FILE.png: JOB must be from 1 to 1000000, got '0'"},
        {"key ctrl+nokey\n", 1, "key CHORD...: no key is named 'ctrl+nokey'"},
        {"key\n", 1, "key CHORD...: takes at least 1 argument, got 0"},
        {"drag 1 2 3 4 middle\n", 1,
         "drag X1 Y1 X2 Y2 [left|right]: expected left or right, got 'middle'"},
        {"expect window \"Notepad\" folded\n", 1,
         "expect window \"TITLE\" [minimized|hidden|normal]: expected minimized, hidden or "
         "normal, got 'folded'"},
        {"expect clipboard CF_WAVE\n", 1,
         "expect clipboard [FORMAT...]: expected CF_TEXT, CF_BITMAP, CF_METAFILEPICT, CF_DIB or "
         "CF_PALETTE, got 'CF_WAVE'"},
        {"expect job 1 \"x\" state=lost\n", 1,
         "expect job N \"DOCUMENT\" [printer=\"NAME\"] [port=PORT] [pages=N] "
         "[state=printed|cancelled|failed|running]: expected printed, cancelled, failed or "
         "running, got 'lost'"},
        {"expect job 1 \"x\" colour=red\n", 1,
         "expect job N \"DOCUMENT\" [printer=\"NAME\"] [port=PORT] [pages=N] "
         "[state=printed|cancelled|failed|running]: has no option 'colour'"},
        {"expect file C:\\X size=-1\n", 1,
         "expect file DOSPATH [size=N]: N must be from 0 to 4294967295, got '-1'"},
        {"idle now\n", 1, "idle: takes no arguments, got 1"},
        {"screenshot ../out.png\n", 1,
         "screenshot FILE.png: FILE.png must be a file name ending in .png, not a path, got "
         "'../out.png'"},
        {"screenshot shot.bmp\n", 1,
         "screenshot FILE.png: FILE.png must be a file name ending in .png, not a path, got "
         "'shot.bmp'"},
        {"page 1 1 /tmp/p.png\n", 1,
         "page JOB PAGE FILE.png: FILE.png must be a file name ending in .png, not a path, got "
         "'/tmp/p.png'"},
        {"put /etc/passwd C:\\X\n", 1,
         "put HOSTFILE DOSPATH: HOSTFILE must be a file beside the script, got '/etc/passwd'"},
        {"put ../secret C:\\X\n", 1,
         "put HOSTFILE DOSPATH: HOSTFILE must be a file beside the script, got '../secret'"},
        {"put a/../../secret C:\\X\n", 1,
         "put HOSTFILE DOSPATH: HOSTFILE must be a file beside the script, got "
         "'a/../../secret'"},
        {"clip bmp ../outside.bmp\n", 1,
         "clip bmp HOSTFILE: HOSTFILE must be a file beside the script, got '../outside.bmp'"},
        {"clip bmp /tmp/a.bmp\n", 1,
         "clip bmp HOSTFILE: HOSTFILE must be a file beside the script, got '/tmp/a.bmp'"},
        {"display ega\n", 1,
         "display vga|svga|hicolor [WxH]: expected vga, svga or hicolor, got "
         "'ega'"},
        {"display svga 0x480\n", 1,
         "display vga|svga|hicolor [WxH]: WxH must be two numbers from 1 to 4096 joined by x, "
         "got '0x480'"},
        {"profile WIN.INI windows device x=y\n", 1,
         "profile DOSFILE SECTION KEY \"VALUE\": takes no key=value options, got 'x='"},
        {"type abc\"def\"\n", 1, "type \"TEXT\": a quote in the middle of a word"},
        {"\"boot\"\n", 1, "a step begins with its name, got 'boot'"},
    };
    // Messages are compared whole, so a change to a step's form or to its list of choices has to
    // be made in the table as well.
    for (const Case& c : cases) {
        ParsedScript parsed = parse_script(c.script);
        // Stops the test if the script parsed, since the lines below read the error.
        ASSERT_TRUE(parsed.error) << c.script;
        EXPECT_EQ(parsed.error->line, c.line) << c.script;
        EXPECT_EQ(parsed.error->message, c.message) << c.script;
    }
}

// The fuzz target's seeds parse, and each malformed script (a fault the parser once let by, or
// one kind of bad input) is refused with a line inside it.
TEST(Script, SeedsParseAndMalformedScriptsAreRefused) {
    namespace fs = std::filesystem;
    int seeds = 0, malformed = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(W16_SOURCE_DIR) / "fuzz" / "seeds" / "script")) {
        ParsedScript parsed = parse_script(session_test::file_bytes(entry.path()));
        // The text after the check is evaluated only when the check fails, which is just when
        // there is an error to read.
        EXPECT_FALSE(parsed.error)
            << entry.path() << ": line " << parsed.error->line << ": " << parsed.error->message;
        ++seeds;
    }
    for (const auto& entry :
         fs::directory_iterator(fs::path(W16_SOURCE_DIR) / "tests/platform/session/malformed")) {
        std::string text = session_test::file_bytes(entry.path());
        ParsedScript parsed = parse_script(text);
        ASSERT_TRUE(parsed.error) << entry.path();
        EXPECT_GE(parsed.error->line, 1);
        // A text with n line feeds has at most n + 1 lines, so an error at the very end may name
        // the line after the last line feed.
        EXPECT_LE(parsed.error->line, 1 + std::count(text.begin(), text.end(), '\n'));
        ++malformed;
    }
    // An emptied folder would let its loop pass without a single check, so the counts must show
    // that scripts were read.
    EXPECT_GT(seeds, 5);
    EXPECT_GT(malformed, 10);
}

TEST(Script, ChordsGiveVirtualKeysInTheOrderWritten) {
    using Keys = std::vector<uint8_t>;
    // Each part becomes one virtual key code, with the modifiers where they were written. A letter
    // gives the code of its capital, so s is 0x53.
    EXPECT_EQ(parse_chord("ctrl+shift+s"), (Keys{0x11, 0x10, 0x53}));
    EXPECT_EQ(parse_chord("alt+f4"), (Keys{0x12, 0x73}));
    EXPECT_EQ(parse_chord("alt+prtsc"), (Keys{0x12, 0x2C}));
    // Case does not matter in key names: F1 is accepted like the f4 above.
    EXPECT_EQ(parse_chord("F1"), (Keys{0x70}));
    EXPECT_EQ(parse_chord("esc"), (Keys{0x1B}));
    EXPECT_EQ(parse_chord("left"), (Keys{0x25}));
    // A digit's key code is its ASCII code, so 7 gives 0x37.
    EXPECT_EQ(parse_chord("7"), (Keys{0x37}));
    // A name that is not known, an empty part after a plus and an empty chord all refuse the whole
    // chord; no partial list comes back.
    EXPECT_EQ(parse_chord("f17"), std::nullopt);
    EXPECT_EQ(parse_chord("ctrl+"), std::nullopt);
    EXPECT_EQ(parse_chord(""), std::nullopt);
}

} // namespace
} // namespace w16::session
