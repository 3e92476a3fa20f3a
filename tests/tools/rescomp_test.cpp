/*
 * Compiles small resource scripts held in strings and checks the resulting bytes, the refusals and
 * the generated table. The fixture gives a test a private folder for headers and pictures. Scripts
 * go through compile(), and the results are either decoded at fixed offsets or handed to the
 * readers in w16, so compiler and readers must agree on the layout. Refused scripts come back from
 * refusal() as a line and message. The last test runs the built tool as a separate process instead
 * of calling the compiler directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiled_resource.h"
#include "kernel/resource_version.h"
#include "picture_encoder.h"
#include "rc_error.h"
#include "rc_parser.h"
#include "user/dialog_template.h"

namespace rescomp {
namespace {

namespace fs = std::filesystem;

// Copies the bytes rather than casting the pointer, since the offset need not be aligned. The
// value takes the host's byte order, and nothing checks the range, so the tests assert the size of
// a block before reading it.
uint32_t dword_at(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Puts the low byte first whatever the host's byte order: bytes 0F 00 give 15.
uint16_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A folder of pictures and headers beside the .rc text under test.
class RcTest : public ::testing::Test {
protected:
    RcTest() {
        // The test name and process id keep test processes that run at the same time out of each
        // other's folders.
        m_folder = fs::temp_directory_path() /
                   ("w16-rescomp-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    ~RcTest() override { fs::remove_all(m_folder); }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the compiler opens it. Binary mode keeps line ends and bytes as given.
    void put(const std::string& name, const std::string& text) {
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }
    // The folder passed here is where bare names in a script, such as "icon.pix" or "ids.h", are
    // looked up. Files must therefore be written with put() first.
    std::vector<CompiledResource> compile(const std::string& rc) {
        return compile_rc_text(rc, "test.rc", m_folder);
    }
    // The reference points into the caller's vector. In only(compile(...)) that vector dies at the
    // end of the statement, so callers must copy the result with plain auto and not bind a
    // reference to it.
    const CompiledResource& only(const std::vector<CompiledResource>& resources) {
        EXPECT_EQ(resources.size(), 1u);
        return resources.front();
    }
    // The line and message of the refusal of `rc`, or line -1 if it compiled.
    std::pair<int, std::string> refusal(const std::string& rc) {
        try {
            // Only RcError counts as a refusal. Another kind of exception passes through and fails
            // the test.
            compile(rc);
        } catch (const RcError& error) {
            return {error.line(), error.what()};
        }
        return {-1, ""};
    }

    fs::path m_folder;
};

// A 32 x 32 picture of `fill` with the given characters at the top left corner's row 0.
std::string square_pix(const std::string& header, const std::string& first_row, char fill) {
    // The header must end with a newline, and first_row may hold at most 32 characters, because
    // the subtraction is unsigned. "R.~" with fill 'W' gives those three characters and then 29
    // W's.
    std::string text =
        header + "pixels\n" + first_row + std::string(32 - first_row.size(), fill) + "\n";
    // Starts at 1 because row 0 is already in the text.
    for (int y = 1; y < 32; ++y)
        text += std::string(32, fill) + "\n";
    return text;
}

TEST_F(RcTest, ADialogCompilesToTheTemplateUserReads) {
    auto dialog = only(compile(R"(
        #define IDC_PATH 101
        Printing DIALOG PRELOAD MOVEABLE 115, 63, 210, 80
        STYLE WS_POPUP | WS_VISIBLE | WS_SYSMENU | DS_MODALFRAME
        CAPTION "Quillmar"
        FONT 8, "Helv"
        BEGIN
            ICON "PRINTER", 113, 11, 12, 16, 16
            CTEXT "Printing", -1, 40, 10, 160, 8
            EDITTEXT IDC_PATH, 40, 30, 120, 12, ES_AUTOHSCROLL | NOT WS_BORDER
            DEFPUSHBUTTON "&Cancel", IDCANCEL, 85, 58, 40, 14
            CONTROL 7, 120, "MyClass", WS_TABSTOP | 0x3, 1, 2, 3, 4
        END
    )"));
    EXPECT_EQ(dialog.type.id, kTypeDialog);
    // The script writes the name as Printing; names are stored in capitals.
    EXPECT_EQ(dialog.name.text, "PRINTING");
    auto parsed = w16::user::parse_dialog_template(dialog.bytes);
    ASSERT_TRUE(parsed.ok());
    const w16::user::DialogTemplate& t = parsed.value();
    EXPECT_EQ(t.style, 0x90C800C0u); // CAPTION adds WS_CAPTION, FONT adds DS_SETFONT
    EXPECT_EQ(t.x, 115);
    EXPECT_EQ(t.y, 63);
    EXPECT_EQ(t.cx, 210);
    EXPECT_EQ(t.cy, 80);
    // The script has no MENU or CLASS statement, and both fields must still be present as empty
    // ones for the reader to find the caption after them.
    EXPECT_TRUE(t.menu.empty());
    EXPECT_EQ(t.class_name, "");
    EXPECT_EQ(t.caption, "Quillmar");
    EXPECT_EQ(t.point_size, 8);
    EXPECT_EQ(t.face, "Helv");
    ASSERT_EQ(t.items.size(), 5u);

    EXPECT_EQ(t.items[0].class_name, "STATIC");
    EXPECT_EQ(t.items[0].text.text, "PRINTER");
    EXPECT_EQ(t.items[0].style, 0x50000003u); // WS_CHILD | WS_VISIBLE | SS_ICON
    EXPECT_EQ(t.items[0].id, 113);
    EXPECT_EQ(t.items[0].cx, 16);

    // The script's -1 is stored in a 16-bit id, so it reads back as 0xFFFF.
    EXPECT_EQ(t.items[1].id, 0xFFFF);
    EXPECT_EQ(t.items[1].style, 0x50020001u); // SS_CENTER | WS_GROUP
    EXPECT_EQ(t.items[1].text.text, "Printing");

    EXPECT_EQ(t.items[2].class_name, "EDIT");
    EXPECT_EQ(t.items[2].id, 101);
    // An edit control starts as 0x50810000. NOT WS_BORDER clears 0x00800000 and ES_AUTOHSCROLL
    // adds 0x80, which leaves 0x50010080.
    EXPECT_EQ(t.items[2].style, 0x50010080u); // WS_TABSTOP | ES_AUTOHSCROLL, the border taken off
    EXPECT_EQ(t.items[2].text.text, "");

    EXPECT_EQ(t.items[3].class_name, "BUTTON");
    EXPECT_EQ(t.items[3].style, 0x50010001u); // BS_DEFPUSHBUTTON | WS_TABSTOP
    EXPECT_EQ(t.items[3].text.text, "&Cancel");
    EXPECT_EQ(t.items[3].id, 2);
    EXPECT_EQ(t.items[3].x, 85);
    EXPECT_EQ(t.items[3].cy, 14);

    EXPECT_EQ(t.items[4].class_name, "MyClass");
    // A number in place of the quoted text is kept as an id and not turned into the string "7".
    EXPECT_EQ(t.items[4].text.id, 7);
    // CONTROL names its own style, yet WS_CHILD and WS_VISIBLE are still added: 0x50000000 with
    // WS_TABSTOP 0x00010000 and 3.
    EXPECT_EQ(t.items[4].style, 0x50010003u);
    EXPECT_EQ(t.items[4].x, 1);
    EXPECT_EQ(t.items[4].cy, 4);
}

TEST_F(RcTest, EachControlStatementHasItsClassAndDefaultStyle) {
    struct Case {
        const char* statement;
        const char* class_name;
        uint32_t style;
    };
    // The expected styles are the control's defaults combined with what the statement adds. In the
    // last row NOT takes away only the name right after it: 0x50020000 loses WS_VISIBLE 0x10000000
    // and gains WS_DISABLED 0x08000000, giving 0x48020000.
    const Case cases[] = {
        {"LTEXT \"t\", 1, 0, 0, 9, 9", "STATIC", 0x50020000},
        {"RTEXT \"t\", 1, 0, 0, 9, 9", "STATIC", 0x50020002},
        {"PUSHBUTTON \"t\", 1, 0, 0, 9, 9", "BUTTON", 0x50010000},
        {"CHECKBOX \"t\", 1, 0, 0, 9, 9", "BUTTON", 0x50010002},
        {"RADIOBUTTON \"t\", 1, 0, 0, 9, 9", "BUTTON", 0x50010004},
        {"GROUPBOX \"t\", 1, 0, 0, 9, 9", "BUTTON", 0x50000007},
        {"EDITTEXT 1, 0, 0, 9, 9, ES_MULTILINE", "EDIT", 0x50810004},
        {"LISTBOX 1, 0, 0, 9, 9", "LISTBOX", 0x50A00001},
        {"COMBOBOX 1, 0, 0, 9, 9, CBS_DROPDOWNLIST", "COMBOBOX", 0x50010003},
        {"CONTROL \"t\", 1, scrollbar, SBS_VERT, 0, 0, 9, 9", "SCROLLBAR", 0x50000001},
        {"LTEXT \"t\", 1, 0, 0, 9, 9, NOT WS_VISIBLE | WS_DISABLED", "STATIC", 0x48020000},
    };
    for (const Case& c : cases) {
        // Braces stand in for BEGIN and END here, so both spellings are covered between this test
        // and the one above.
        auto dialog = only(compile(std::string("D DIALOG 0, 0, 9, 9 {\n") + c.statement + "\n}"));
        auto parsed = w16::user::parse_dialog_template(dialog.bytes);
        ASSERT_TRUE(parsed.ok()) << c.statement;
        EXPECT_EQ(parsed->style, 0x80880000u) << "the dialog's default"; // popup, border, sysmenu
        ASSERT_EQ(parsed->items.size(), 1u) << c.statement;
        EXPECT_EQ(parsed->items[0].class_name, c.class_name) << c.statement;
        EXPECT_EQ(parsed->items[0].style, c.style) << c.statement;
    }
}

TEST_F(RcTest, AnIconKeepsTransparentAndInvertedPixelsInItsMask) {
    put("icon.pix", square_pix("size 32 32\nbits 4\ncolour . transparent\ncolour ~ invert\n"
                               "colour R #FF0000\ncolour W #FFFFFF\n",
                               "R.~", 'W'));
    auto icon = only(compile("Emblem ICON \"icon.pix\""));
    const std::vector<uint8_t>& b = icon.bytes;
    // The 40-byte header, 16 colours of 4 bytes, 32 XOR rows of 16 bytes (4 bits a pixel) and 32
    // AND rows of 4 bytes (1 bit a pixel).
    ASSERT_EQ(b.size(), 40u + 64 + 512 + 128);
    EXPECT_EQ(dword_at(b, 0), 40u);
    EXPECT_EQ(dword_at(b, 4), 32u);
    EXPECT_EQ(dword_at(b, 8), 64u); // doubled height: XOR then AND
    EXPECT_EQ(word_at(b, 14), 4);
    EXPECT_EQ(dword_at(b, 40 + 9 * 4), 0x00FF0000u); // colour 9 is red (blue, green, red, 0)
    EXPECT_EQ(dword_at(b, 40 + 15 * 4), 0x00FFFFFFu);
    // The top row is the last XOR row and the last AND row.
    size_t xor_top = 40 + 64 + 31 * 16, and_top = 40 + 64 + 512 + 31 * 4;
    EXPECT_EQ(b[xor_top], 0x90);     // red (9), then transparent: XOR 0
    // Inversion needs both halves: the mask bit keeps the screen's pixel and the white XOR value
    // then flips it. A transparent pixel has the same mask bit but XOR 0.
    EXPECT_EQ(b[xor_top + 1], 0xFF); // inverted (15), then white (15)
    EXPECT_EQ(b[and_top], 0x60);     // pixels 1 and 2 show the screen
    EXPECT_EQ(b[40 + 64], 0xFF);     // the bottom row is all white
    EXPECT_EQ(b[40 + 64 + 512], 0x00);
}

TEST_F(RcTest, ACursorIsMonochromeWithItsHotSpotFirst) {
    put("cursor.pix", square_pix("size 32 32\nbits 1\nhotspot 15 3\ncolour . transparent\n"
                                 "colour K #000000\ncolour W #FFFFFF\n",
                                 "KW", '.'));
    auto cursor = only(compile("cross CURSOR \"cursor.pix\""));
    const std::vector<uint8_t>& b = cursor.bytes;
    // The two hot spot words take 4 bytes ahead of the header, so the later offsets in this test
    // start from 4. Two colours take 8 bytes, and both bit planes have 32 rows of 4 bytes.
    ASSERT_EQ(b.size(), 4u + 40 + 8 + 128 + 128);
    EXPECT_EQ(word_at(b, 0), 15);
    EXPECT_EQ(word_at(b, 2), 3);
    EXPECT_EQ(word_at(b, 4 + 14), 1);
    EXPECT_EQ(dword_at(b, 4 + 40), 0x00000000u);
    EXPECT_EQ(dword_at(b, 4 + 44), 0x00FFFFFFu);
    size_t xor_top = 4 + 48 + 31 * 4, and_top = 4 + 48 + 128 + 31 * 4;
    EXPECT_EQ(b[xor_top], 0x40); // black 0, white 1, then transparent: XOR 0
    // The first two pixels are opaque and clear their mask bits; the other six in the byte are
    // transparent, giving 00111111.
    EXPECT_EQ(b[and_top], 0x3F);
}

TEST_F(RcTest, BitmapsArePackedDibsUncompressedOrRle8) {
    put("small.pix", "size 5 2\nbits 4\ncolour r #FF0000\ncolour g #00FF00\ncolour b #0000FF\n"
                     "pixels\nrgbbb\ngrrrr\n");
    auto small = only(compile("small BITMAP \"small.pix\""));
    const std::vector<uint8_t>& s = small.bytes;
    // Five pixels of 4 bits need 3 bytes, padded to 4 for a row. The colour table has its full 16
    // entries although the picture names three.
    ASSERT_EQ(s.size(), 40u + 64 + 2 * 4);
    EXPECT_EQ(dword_at(s, 8), 2u);
    EXPECT_EQ(dword_at(s, 16), 0u);          // BI_RGB
    EXPECT_EQ(dword_at(s, 20), 8u);          // biSizeImage
    EXPECT_EQ(dword_at(s, 40), 0x00FF0000u); // red first: blue, green, red, 0
    EXPECT_EQ(dword_at(s, 44), 0x0000FF00u);
    const uint8_t* rows = s.data() + 40 + 64;
    // Rows are stored bottom first. Colours count from 0 in the order they are declared, so
    // "grrrr" is 1,0,0,0,0 and packs to 10 00 00, while "rgbbb" is 0,1,2,2,2 and packs to 01 22
    // 20. A zero byte pads both.
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8),
              (std::vector<uint8_t>{0x10, 0x00, 0x00, 0x00, 0x01, 0x22, 0x20, 0x00}));

    std::string runs = "size 300 2\nbits 8\ncolour a #000010\ncolour b #000020\n"
                       "colour c #000030\npixels\n";
    // A width of 300 exceeds the 255 pixels one run can hold, so long runs have to be split: 299
    // becomes 255 and 44, and 297 becomes 255 and 42.
    std::string top(300, 'a');
    top[297] = 'b';
    top[298] = 'c';
    top[299] = 'b';
    runs += top + "\n" + std::string(1, 'c') + std::string(299, 'b') + "\n";
    put("runs.pix", runs);
    auto rle = only(compile("runs BITMAP DISCARDABLE RLE8 \"runs.pix\""));
    const std::vector<uint8_t>& r = rle.bytes;
    EXPECT_EQ(dword_at(r, 16), 1u); // BI_RLE8
    // The codes start after the header and 256 colours of 4 bytes.
    std::vector<uint8_t> bits(r.begin() + 40 + 1024, r.end());
    EXPECT_EQ(dword_at(r, 20), bits.size());
    // Bottom row (c then 299 b), an end of line, then the top row (297 a, then a literal b c b).
    EXPECT_EQ(bits, (std::vector<uint8_t>{1,  2, 255, 1, 44, 1, 0, 0, 255, 0,
                                          42, 0, 0,   3, 1,  2, 1, 0, 0,   1}));
}

TEST_F(RcTest, Rle8RunsAndLiteralsRoundTrip) {
    // A plain decoder of the encoding, to check every row layout against.
    auto decode = [](const std::vector<uint8_t>& code, int width, int height) {
        // 0xEE occurs in none of the rows below, so a pixel the codes fail to cover shows up as a
        // mismatch.
        std::vector<uint8_t> out(static_cast<size_t>(width * height), 0xEE);
        size_t i = 0;
        int x = 0, y = 0;
        while (i + 1 < code.size()) {
            uint8_t count = code[i++], value = code[i++];
            if (count) {
                for (int k = 0; k < count; ++k)
                    out[static_cast<size_t>(y * width + x++)] = value;
            } else if (value == 0) {
                // Rows are filled in the order the codes give them, with no flip. The round trip
                // thus also shows that rle8_encode keeps the order of its input, and that putting
                // the bottom row first is done outside it.
                ++y;
                x = 0;
            } else if (value == 1) {
                break;
            } else {
                for (int k = 0; k < value; ++k)
                    out[static_cast<size_t>(y * width + x++)] = code[i++];
                // Literals are padded to an even length: 3 values are followed by one filler byte,
                // which must be skipped or later codes would be read out of step.
                i += value & 1;
            }
        }
        return out;
    };
    // The layouts cover no repeats, one full run, short pairs among single values, alternation,
    // and a run with a single value at either end.
    const std::vector<std::vector<uint8_t>> rows = {
        {1, 2, 3, 4, 5, 6, 7}, {9, 9, 9, 9, 9, 9, 9}, {1, 2, 2, 3, 4, 5, 5},
        {1, 2, 1, 2, 1, 2, 1}, {7, 8, 8, 8, 8, 8, 1},
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> two_rows = row;
        // The second row is the first one reversed, so a pattern that ends a row also begins one:
        // 1 2 2 3 4 5 5 is followed by 5 5 4 3 2 2 1.
        two_rows.insert(two_rows.end(), row.rbegin(), row.rend());
        EXPECT_EQ(decode(rle8_encode(two_rows, 7, 2), 7, 2), two_rows);
    }
}

TEST_F(RcTest, AVersionBlockReadsBackThroughThePlatformsReader) {
    // The raw string leaves \0 and \351 for the resource parser to interpret rather than the C++
    // compiler. The values end in an explicit null, a separate "\0" or nothing, and must read back
    // alike.
    auto version = only(compile(R"(
        1 VERSIONINFO
        FILEVERSION 1,0,0,0
        PRODUCTVERSION 1,3,0,0
        FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
        FILEOS VOS_DOS_WINDOWS16
        FILETYPE VFT_APP
        {
            BLOCK "StringFileInfo" {
                BLOCK "040904E4" {
                    VALUE "FileDescription", "Windows Printer Utility\0"
                    VALUE "FileVersion", "1.03\0"
                    VALUE "ProductName", "Kestra", "\0"
                    VALUE "Comments", "Caf\351"
                }
            }
            BLOCK "VarFileInfo" { VALUE "Translation", 0x409, 1252 }
        }
    )"));
    EXPECT_EQ(version.type.id, kTypeVersion);
    EXPECT_EQ(version.name.id, 1);
    auto info = w16::read_version_info(version.bytes);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->fixed.dwSignature, 0xFEEF04BDu);
    // The first number goes in the high word and the second in the low one, so 1,0 is 0x00010000
    // and the product's 1,3 is 0x00010003.
    EXPECT_EQ(info->fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(info->fixed.dwProductVersionMS, 0x00010003u);
    EXPECT_EQ(info->fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(info->fixed.dwFileType, 1u);
    EXPECT_EQ(info->value("FileDescription"), "Windows Printer Utility");
    EXPECT_EQ(info->value("FileVersion"), "1.03");
    EXPECT_EQ(info->value("ProductName"), "Kestra");
    // Octal 351 is 0xE9, stored as a single byte.
    EXPECT_EQ(info->value("Comments"), "Caf\xe9");
    EXPECT_EQ(info->translation, (std::vector<uint16_t>{0x409, 1252}));
    // The outermost block begins with its own length, which must cover the nested blocks as well.
    EXPECT_EQ(word_at(version.bytes, 0), version.bytes.size());
}

TEST_F(RcTest, StringTablesAreGroupedInBlocksOfSixteen) {
    auto resources = compile("STRINGTABLE { 0, \"zero\"\n 15 \"fifteen\"\n 16, \"sixteen\" }\n"
                             "STRINGTABLE DISCARDABLE BEGIN 2, \"two\" END");
    // Strings are grouped by id and not by statement: ids 0, 2 and 15 share a block although 2
    // comes from the second table, and 16 opens another.
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].type.id, kTypeString);
    EXPECT_EQ(resources[0].name.id, 1);
    // A string is a length byte and its characters, and an unused id is a lone zero. Here ids 0, 1
    // and 2 are followed by twelve zeros for 3 to 14, then id 15.
    std::vector<uint8_t> first = {4, 'z', 'e', 'r', 'o', 0, 3, 't', 'w', 'o'};
    first.insert(first.end(), 12, 0);
    first.push_back(7);
    for (char c : std::string("fifteen"))
        first.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(resources[0].bytes, first);
    EXPECT_EQ(resources[1].name.id, 2);
    // "sixteen" takes 1 + 7 bytes, and the 15 unused ids after it take one each.
    EXPECT_EQ(resources[1].bytes.size(), 8u + 15);
}

TEST_F(RcTest, TheHeaderOfIdsAndThePreprocessorAreHonoured) {
    // Mixes what a program's shared header may hold: a guard, needed because the script includes
    // it twice, a hexadecimal id, a name defined through another name, and a C declaration that
    // must be passed over.
    put("ids.h", "#ifndef IDS_H\n#define IDS_H\n#define IDD_MAIN 0x10 /* a dialog */\n"
                 "#define IDC_OK (IDOK)\n#define STYLE_A WS_CHILD | WS_VISIBLE\n"
                 "extern char Buffer[128]; /* the program's own */\n#endif\n");
    // The byte order mark sits in an ordinary literal because a raw one would keep the escapes as
    // text. The skipped #else branch has an unclosed quote, so skipped lines must not be checked
    // for closed text.
    auto resources = compile("\xEF\xBB\xBF"
                             R"(
        #include "ids.h"
        #include "ids.h"
        #include <windows.h>
        // a comment
        #ifdef IDD_MAIN
        IDD_MAIN DIALOG 0, 0, 1, 1 BEGIN PUSHBUTTON "OK", IDC_OK, 0, 0, 1, 1 END
        #else
        this isn't read; "nor is an open text
        #endif
        #if 0
        nor this
        #endif
    )");
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].name.id, 0x10);
    auto parsed = w16::user::parse_dialog_template(resources[0].bytes);
    ASSERT_TRUE(parsed.ok());
    // IDC_OK expands to (IDOK), parentheses included, and comes out as 1. at() throws if the
    // dialog has no items.
    EXPECT_EQ(parsed->items.at(0).id, 1);
}

TEST_F(RcTest, MalformedInputIsRefusedWithItsLine) {
    put("good.pix", "size 2 1\nbits 1\ncolour K #000000\npixels\nKK\n");
    put("short.pix", "size 3 2\nbits 4\ncolour K #000000\npixels\nKKK\nKK\n");
    put("unknown.pix", "size 2 1\nbits 4\ncolour K #000000\npixels\nKZ\n");
    put("odd.pix", square_pix("size 32 32\nbits 4\ncolour Q #123456\n", "", 'Q'));
    struct Case {
        const char* rc;
        int line;
        const char* message;
    };
    // An unclosed comment is reported where it opens, but a missing END or #endif where the text
    // runs out, which is the line after the last newline. The pair "A" and "a" shows that names
    // clash regardless of case.
    const Case cases[] = {
        {"A FONTDIR \"x\"", 1, "unknown resource type FONTDIR"},
        {"\nD DIALOG 0, 0 1, 1 BEGIN END", 2, "expected ','"},
        {"D DIALOG 0,0,1,1\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN END", 2, "unknown name WS_NOSUCH"},
        {"D DIALOG 0,0,1,1\nBEGIN\nLTEXT \"a\", 1, 0, 0, 1, 1\n", 4, "the dialog has no END"},
        {"D DIALOG 0,0,1,1 BEGIN\n  SPINNER 1, 0, 0, 1, 1\nEND", 2,
         "unknown control statement SPINNER"},
        {"S DIALOG 0,0,1,1\nCAPTION \"open", 2, "the text is not closed"},
        {"/* open\n\ncomment", 1, "the comment is not closed"},
        {"A BITMAP \"nosuch.pix\"", 1, "cannot open the picture nosuch.pix"},
        {"A BITMAP \"good.pix\"\na bitmap \"good.pix\"", 2, "exists already"},
        {"STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND", 3, "the string 1 is defined already"},
        {"#include \"absent.h\"", 1, "cannot open absent.h"},
        {"\n#endif", 2, "#endif without #if"},
        {"#ifdef X\n", 2, "#if without #endif"},
        {"A ICON 1x2", 1, "bad number"},
        {"0 BITMAP \"good.pix\"", 1, "a resource id is from 1 to 65535"},
        {"A CURSOR \"good.pix\"", 1, "a cursor is 32 x 32 pixels"},
        {"A ICON \"odd.pix\"", 3, "is not one of the 16 display colours"},
        {"A BITMAP \"short.pix\"", 6, "the row has 2 pixels, not 3"},
        {"A BITMAP \"unknown.pix\"", 5, "the character 'Z' at column 2 has no colour"},
        {"A ICON RLE8 \"good.pix\"", 1, "only a bitmap can be RLE8"},
        {"V VERSIONINFO\nFILEVERSION 1\nBEGIN\nVALUE \"x\", 1\nEND", 4, "expected BLOCK or END"},
    };
    for (const Case& c : cases) {
        auto [line, message] = refusal(c.rc);
        EXPECT_EQ(line, c.line) << c.rc;
        // The expected message is only a part of the full one, so wording around it may change
        // without breaking the test.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.rc << " -> " << message;
    }
}

TEST_F(RcTest, TheToolReportsFileAndLineAndLeavesNoOutput) {
    put("bad.rc", "A DIALOG 0, 0, 1, 1\nSTYLE WS_BOGUS\nBEGIN END\n");
    fs::path output = m_folder / "out.cpp";
    std::string command = std::string(W16_BINARY_DIR) + "/tools/rescomp/rescomp " +
                          (m_folder / "bad.rc").string() + " " + output.string() + " 2> " +
                          (m_folder / "stderr.txt").string();
    int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
    // Must be checked before the second run below, which writes to this same path.
    EXPECT_FALSE(fs::exists(output));
    std::stringstream err;
    // The temporary stream lives until the end of the statement, long enough for its buffer to be
    // copied.
    err << std::ifstream(m_folder / "stderr.txt").rdbuf();
    EXPECT_NE(err.str().find("bad.rc:2: error: unknown name WS_BOGUS"), std::string::npos)
        << err.str();

    put("good.rc", "STRINGTABLE BEGIN 1 \"x\" END\n");
    command = std::string(W16_BINARY_DIR) + "/tools/rescomp/rescomp " +
              (m_folder / "good.rc").string() + " " + output.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::stringstream table;
    table << std::ifstream(output).rdbuf();
    // One string makes one block, hence a table of a single entry.
    EXPECT_NE(table.str().find("w16_module_resources = {kEntries, 1}"), std::string::npos);
}

} // namespace
} // namespace rescomp
