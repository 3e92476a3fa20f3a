#include <gtest/gtest.h>

#include "session/script.h"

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
    EXPECT_EQ(parsed.steps[1].verb, "type");
    EXPECT_EQ(parsed.steps[1].text(0), "a \"b\"\n\tc\\");
    EXPECT_TRUE(parsed.steps[1].args[0].quoted);
    EXPECT_EQ(parsed.steps[2].args.size(), 2u);
    const ScriptStep& job = parsed.steps[3];
    EXPECT_EQ(job.object, "job");
    EXPECT_EQ(job.option("printer"), "Office Laser");
    EXPECT_EQ(job.option("port"), "LPT1:");
    EXPECT_EQ(job.option("pages"), "1");
    EXPECT_EQ(job.option("state"), std::nullopt);
    EXPECT_EQ(job.positional().size(), 3u);
    EXPECT_EQ(parsed.steps[4].positional().size(), 4u);
}

TEST(Script, TurnsTextsIntoCodePage1252) {
    ParsedScript parsed = parse_script("type \"\xC2\xBE \xE2\x82\xAC \\xBE\\x00\"\n");
    ASSERT_FALSE(parsed.error);
    EXPECT_EQ(parsed.steps[0].text(0), std::string("\xBE \x80 \xBE\0", 6));
    ParsedScript quoted = parse_script("start \"C:\\WINDOWS\\KESTRA.EXE \\q\"\n");
    ASSERT_FALSE(quoted.error);
    EXPECT_EQ(quoted.steps[0].text(0), "C:\\WINDOWS\\KESTRA.EXE \\q");
    ParsedScript path = parse_script("delete C:\\TEMP\\xab.txt\n");
    ASSERT_FALSE(path.error);
    EXPECT_EQ(path.steps[0].text(0), "C:\\TEMP\\xab.txt");
    EXPECT_EQ(utf8_to_cp1252("\xE2\x80\x94"), std::string("\x97"));
    EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD"), std::nullopt); // no cp1252 form
    EXPECT_EQ(utf8_to_cp1252("\xC3"), std::nullopt);         // cut short
}

TEST(Script, RefusesLinesThatDoNotParseWithTheirNumber) {
    struct Case {
        const char* script;
        int line;
    } cases[] = {
        {"boot\nclick 10\n", 2},
        {"type \"open\n", 1},
        {"idle\nidle\nfly away\n", 3},
        {"key ctrl+nokey\n", 1},
        {"drag 1 2 3 4 middle\n", 1},
        {"expect window \"Notepad\" folded\n", 1},
        {"expect clipboard CF_WAVE\n", 1},
        {"expect job one \"Kestra Screen\"\n", 1},
        {"expect job 1 \"x\" state=lost\n", 1},
        {"screenshot ../out.png\n", 1},
        {"page 1 1 /tmp/p.png\n", 1},
        {"put /etc/passwd C:\\X\n", 1},
        {"put ../secret C:\\X\n", 1},
        {"display ega\n", 1},
        {"wait soon\n", 1},
        {"type abc\"def\"\n", 1},
    };
    for (const Case& c : cases) {
        ParsedScript parsed = parse_script(c.script);
        ASSERT_TRUE(parsed.error) << c.script;
        EXPECT_EQ(parsed.error->line, c.line) << c.script;
        EXPECT_FALSE(parsed.error->message.empty());
    }
}

TEST(Script, ChordsGiveVirtualKeysInTheOrderWritten) {
    using Keys = std::vector<uint8_t>;
    EXPECT_EQ(parse_chord("ctrl+shift+s"), (Keys{0x11, 0x10, 0x53}));
    EXPECT_EQ(parse_chord("alt+f4"), (Keys{0x12, 0x73}));
    EXPECT_EQ(parse_chord("alt+prtsc"), (Keys{0x12, 0x2C}));
    EXPECT_EQ(parse_chord("F1"), (Keys{0x70}));
    EXPECT_EQ(parse_chord("esc"), (Keys{0x1B}));
    EXPECT_EQ(parse_chord("left"), (Keys{0x25}));
    EXPECT_EQ(parse_chord("7"), (Keys{0x37}));
    EXPECT_EQ(parse_chord("f17"), std::nullopt);
    EXPECT_EQ(parse_chord("ctrl+"), std::nullopt);
    EXPECT_EQ(parse_chord(""), std::nullopt);
}

} // namespace
} // namespace w16::session
