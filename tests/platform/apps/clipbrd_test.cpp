/*
 * Runs the Clipboard Viewer inside a real session and checks it from outside: by counting pixels
 * in its window, reading its window styles, and reading the files it saves. Helpers build packed
 * pictures and place them on the clipboard from a task of the session, because the clipboard calls
 * have to come from a program running there. Script steps then start, drive and close the viewer,
 * and the test looks at the result once the session is idle. The file tests clear the clipboard
 * and close the viewer before opening what was saved, so the data that returns can only have come
 * from disk.
 */
#include <windows.h>

#include <cstring>
#include <map>

#include "platform/apps/app_session.h"
#include "gdi/display.h"

namespace w16::apps_test {
namespace {

// A 16x16 24-bit DIB of one colour, packed as the clipboard holds it.
std::string solid_dib(uint8_t r, uint8_t g, uint8_t b) {
    // Fields left zero matter too: no compression and no colour table, so the pixels start right
    // after the 40-byte header.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 16;
    header.biHeight = 16;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    // A row is 16 * 3 = 48 bytes, already a multiple of four, so no padding is needed and the
    // whole block is 40 + 768 = 808 bytes. The channels go in as blue, green, red.
    for (int i = 0; i < 16 * 16; ++i)
        bytes += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    return bytes;
}

void put_on_clipboard(AppSession& s, const std::map<UINT, std::string>& formats) {
    // A failed ASSERT inside this lambda returns from the lambda alone; the test that called the
    // helper carries on.
    s.as_program([&] {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        for (const auto& [format, bytes] : formats) {
            // The block is unlocked before it is handed over and is not freed here: once
            // SetClipboardData takes it, it belongs to the clipboard.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
            memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            SetClipboardData(format, block);
        }
        CloseClipboard();
    });
}

// Gives an empty string when the clipboard cannot be opened or does not hold the format.
// GlobalSize may report more bytes than were asked for at allocation, so callers compare only the
// leading part.
std::string clipboard_bytes(AppSession& s, UINT format) {
    std::string out;
    s.as_program([&] {
        if (!OpenClipboard(0))
            return;
        if (HANDLE data = GetClipboardData(format)) {
            const char* p = static_cast<const char*>(GlobalLock(data));
            out.assign(p, GlobalSize(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    });
    return out;
}

// Pixels of one colour inside a rectangle of the screen.
int count_colour(AppSession& s, const user::Rect& r, gdi::Rgb colour) {
    // The surface stores colour indexes, so a pixel is looked up in the display's colours before
    // comparing. An index beyond the table counts as no match, and the right and bottom edges of
    // the rectangle are left out.
    auto& display = s.session().component<gdi::Display>();
    const gdi::Surface& screen = display.surface();
    auto colors = display.colors();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            uint32_t v = screen.get(x, y);
            if (v < colors.size() && colors[v].r == colour.r && colors[v].g == colour.g &&
                colors[v].b == colour.b)
                ++n;
        }
    return n;
}

constexpr gdi::Rgb kRed{255, 0, 0};
constexpr gdi::Rgb kBlack{0, 0, 0};

// The bytes go through uint8_t first, since a signed char such as 0xC3 would otherwise spread its
// sign over the high bits. Low byte first: 50 C3 reads as 0xC350.
uint16_t word_at(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}
// Low word first, matching the way clp() writes its lengths and offsets.
uint32_t dword_at(const std::string& b, size_t at) {
    return word_at(b, at) | static_cast<uint32_t>(word_at(b, at + 2)) << 16;
}

TEST(ClipboardViewer, ShowsThePictureOrTextAndFollowsChanges) {
    AppSession s;
    // This picture is there before the viewer starts, while the text below arrives with the viewer
    // already open, so both the first drawing and the update are tested.
    put_on_clipboard(s, {{CF_DIB, solid_dib(255, 0, 0)}});
    ASSERT_TRUE(s.steps("start \"Clipbrd\"\nexpect window \"Clipboard Viewer\" normal\n"));
    user::Rect viewer = s.window_rect("Clipboard Viewer");
    EXPECT_EQ(count_colour(s, viewer, kRed), 16 * 16);

    // The length of 23 takes in the terminating zero after the 22 characters, which CF_TEXT needs.
    put_on_clipboard(s, {{CF_TEXT, std::string("Words on the clipboard\0", 23)}});
    EXPECT_EQ(count_colour(s, viewer, kRed), 0);
    int with_text = count_colour(s, viewer, kBlack);
    ASSERT_TRUE(s.steps("clip clear\n"));
    // The title, menu and frame may hold black pixels as well, so the emptied viewer serves as the
    // baseline and the text must add more than 50 to it.
    int empty = count_colour(s, viewer, kBlack);
    EXPECT_GT(with_text, empty + 50) << "the text is drawn, and wiped when the clipboard empties";
}

// A DIB cut short by the program that made it is not drawn: its rows would be read past its
// block.
TEST(ClipboardViewer, DrawsNoDibLongerThanItsBlock) {
    AppSession s;
    const std::string dib = solid_dib(255, 0, 0);
    std::string many_colours = dib;
    // Offset 32 is the low byte of biClrUsed and offset 34 its third byte, giving 1 + 65536. At
    // four bytes a colour, that table would need 262148 bytes in a block of 808.
    many_colours[32] = '\x01'; // biClrUsed 65537: a colour table far past the block
    many_colours[34] = '\x01';
    // The first case keeps 40 + 384 = 424 bytes: the header still promises 16 rows, but only 8 are
    // present.
    for (const std::string& bad : {dib.substr(0, 40 + 16 * 48 / 2), many_colours}) {
        put_on_clipboard(s, {{CF_DIB, bad}});
        ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE\"\nexpect window \"Clipboard Viewer\" normal\n"));
        EXPECT_EQ(count_colour(s, s.window_rect("Clipboard Viewer"), kRed), 0);
    }
}

// Another program in the viewer chain: it counts what reaches it.
struct ChainMember {
    // The window procedure gets no pointer to the test, so its state sits in one global that the
    // test resets before starting the member.
    HWND window = 0;
    HWND next = 0;
    int draws = 0;
    int changes = 0;
};
ChainMember s_member;

// Plays a well-behaved chain member: it counts a clipboard change and forwards it, and keeps its
// link right when another window leaves.
LRESULT CALLBACK member_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DRAWCLIPBOARD:
        ++s_member.draws;
        if (s_member.next)
            SendMessage(s_member.next, message, wparam, lparam);
        return 0;
    case WM_CHANGECBCHAIN:
        ++s_member.changes;
        // wparam is the window leaving and the low word of lparam is the one after it. If the
        // leaver is our direct neighbour we link past it; otherwise the news must travel on to
        // whichever member does point at it.
        if (wparam == s_member.next)
            s_member.next = LOWORD(lparam);
        else if (s_member.next)
            SendMessage(s_member.next, message, wparam, lparam);
        return 0;
    case WM_DESTROY:
        // The member unlinks itself while its handle is still valid, passing on its own successor;
        // the quit message then ends the loop of its task.
        ChangeClipboardChain(hwnd, s_member.next);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST(ClipboardViewer, PassesChangesDownTheChainAndLeavesItWhole) {
    AppSession s;
    s_member = {};
    // The task outlives this call: it waits in GetMessage while the test runs other steps, and
    // ends when its window is destroyed.
    start_inline_task(s.session(), "MEMBER", [](uint16_t instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = member_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "ChainMember";
        RegisterClass(&wc);
        s_member.window = CreateWindow("ChainMember", "Member", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0,
                                       instance, nullptr);
        // A new viewer goes to the head of the chain and gets the former head back as its
        // successor. The member joins first here, so the Clipboard Viewer started later stands in
        // front of it.
        s_member.next = SetClipboardViewer(s_member.window);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        return 0;
    });
    s.automation().run_until_idle();
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE\"\n"));
    // Taken after both windows have joined, so draw messages that came with joining do not disturb
    // the counts below.
    int before = s_member.draws;
    // The viewer, first in the chain now, passes every change on.
    put_on_clipboard(s, {{CF_DIB, solid_dib(255, 0, 0)}});
    // Exactly one more: filling the clipboard is a single change however many calls it takes, and
    // it reaches the member only through the viewer.
    EXPECT_EQ(s_member.draws, before + 1);
    // Leaving, it hands its place to the member, which keeps hearing of changes.
    ASSERT_TRUE(s.steps("key alt+f4\nexpect no-window \"Clipboard Viewer\"\nclip clear\n"));
    // Clearing is a change as well. The total of two also shows that the viewer's departure sent
    // no extra draw message.
    EXPECT_EQ(s_member.draws, before + 2);
    // The member leaving while a new viewer is first: the viewer is told, and goes on showing
    // the clipboard.
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE\"\n"));
    // Posted, so that the member handles it in its own message loop; the default handling of
    // WM_CLOSE destroys the window, and that leads to the unlinking in WM_DESTROY.
    s.as_program([] { PostMessage(s_member.window, WM_CLOSE, 0, 0); });
    ASSERT_TRUE(s.steps("clip text \"after\"\nexpect window \"Clipboard Viewer\" normal\n"));
    EXPECT_EQ(count_colour(s, s.window_rect("Clipboard Viewer"), kRed), 0);
}

TEST(ClipboardViewer, SavesAndOpensClipboardFiles) {
    AppSession s;
    const std::string text("Saved text\0", 11);
    const std::string dib = solid_dib(0, 0, 255);
    put_on_clipboard(s, {{CF_TEXT, text}, {CF_DIB, dib}});
    // Backslashes are escaped twice, once for C++ and once for the script, so the program sees
    // C:\SAVED.CLP.
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE /save C:\\\\SAVED.CLP\"\nexpect no-dialog\n"));

    std::optional<std::string> file = s.automation().read_file("C:\\SAVED.CLP");
    ASSERT_TRUE(file);
    // The file opens with two words, identifier and count. An entry takes 89 bytes: 2 for the
    // format, 4 for the length, 4 for the offset and 79 for the name. With two entries the first
    // block begins at 4 + 178 = 182.
    ASSERT_GE(file->size(), 4u + 2 * 89);
    EXPECT_EQ(word_at(*file, 0), 0xC350);
    ASSERT_EQ(word_at(*file, 2), 2);
    std::map<uint16_t, std::string> blocks;
    size_t end = 4 + 2 * 89;
    // `end` carries the expected start of the next block, so a gap or an overlap fails the offset
    // check. After the loop it must equal the file size, which rules out trailing bytes.
    for (size_t i = 0; i < 2; ++i) {
        size_t entry = 4 + 89 * i;
        uint32_t length = dword_at(*file, entry + 2), offset = dword_at(*file, entry + 6);
        EXPECT_EQ(offset, end) << "the blocks follow the entries in order";
        EXPECT_EQ((*file)[entry + 10], '\0') << "a standard format has no name";
        ASSERT_LE(offset + length, file->size());
        blocks[word_at(*file, entry)] = file->substr(offset, length);
        end = offset + length;
    }
    EXPECT_EQ(end, file->size());
    // Only the leading part is compared, because a saved block may carry the rounding of its
    // memory block.
    EXPECT_EQ(blocks[CF_TEXT].substr(0, text.size()), text);
    EXPECT_EQ(blocks[CF_DIB].substr(0, dib.size()), dib);

    ASSERT_TRUE(s.steps("clip clear\nkey alt+f4\n"
                        "start \"CLIPBRD.EXE C:\\\\SAVED.CLP\"\n"
                        "expect clipboard CF_TEXT CF_DIB\n"));
    EXPECT_EQ(clipboard_bytes(s, CF_TEXT).substr(0, text.size()), text);
    EXPECT_EQ(clipboard_bytes(s, CF_DIB).substr(0, dib.size()), dib);
    // The data coming back is not enough: the reopened picture must also be drawn, with all its
    // 256 pixels in view.
    EXPECT_EQ(count_colour(s, s.window_rect("Clipboard Viewer"), gdi::Rgb{0, 0, 255}), 16 * 16);
}

TEST(ClipboardViewer, BitmapsTravelThroughTheFileToo) {
    AppSession s;
    s.as_program([] {
        // Rows of a device bitmap are padded to 16 bits, so 8 one-bit pixels take one byte of data
        // and one of padding, and 8 rows take 16 bytes.
        static const uint8_t bits[8 * 2] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                            0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits);
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // CF_BITMAP carries a GDI handle, not a memory block, so the viewer has to write out the
        // bitmap's size and bits itself. The clipboard owns the bitmap from here on, so the test
        // does not delete it.
        SetClipboardData(CF_BITMAP, bitmap);
        CloseClipboard();
    });
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE /save C:\\\\BITMAP.CLP\"\nclip clear\nkey alt+f4\n"
                        "start \"CLIPBRD.EXE /open C:\\\\BITMAP.CLP\"\n"
                        "expect clipboard CF_BITMAP\n"));
    s.as_program([] {
        ASSERT_TRUE(OpenClipboard(0));
        HBITMAP bitmap = GetClipboardData(CF_BITMAP);
        BITMAP bm{};
        ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), short(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 8);
        EXPECT_EQ(bm.bmHeight, 8);
        uint8_t bits[16] = {};
        EXPECT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), 16);
        // Bytes 0 and 2 are the data of the first two rows, whose patterns differ, so a wrong row
        // width would show up here.
        EXPECT_EQ(bits[0], 0xAA);
        EXPECT_EQ(bits[2], 0x55);
        CloseClipboard();
    });
}

// Builds a clipboard file from the given numbers without checking them: the count may disagree
// with the entries, and offsets may point anywhere. With one entry the data lands at 4 + 89 = 93.
std::string clp(uint16_t id, uint16_t count, std::vector<std::array<uint32_t, 3>> entries,
                std::string data) {
    std::string b;
    auto word = [&](uint32_t v) { b += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    word(id);
    word(count);
    for (auto [format, length, offset] : entries) {
        word(format);
        word(length & 0xFFFF);
        word(length >> 16);
        word(offset & 0xFFFF);
        word(offset >> 16);
        b += std::string(79, '\0');
    }
    return b + data;
}

// Files that are no clipboard files, or whose entries point outside them, leave the clipboard
// as it was and say so.
TEST(ClipboardViewer, RefusesMalformedFilesAndKeepsTheClipboard) {
    // Examples of what the numbers do: three entries would need 4 + 267 = 271 bytes where the file
    // has 95; a block of 30 bytes at 93 would end at 123; 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32
    // bits, which looks as if it were inside the file.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", std::string("\x50\xC3", 2)},
        {"wrong identifier", clp(0xC351, 1, {{CF_TEXT, 3, 93}}, "ab")},
        {"missing entries", clp(0xC350, 3, {{CF_TEXT, 3, 93}}, "ab")},
        {"block past the end", clp(0xC350, 1, {{CF_TEXT, 30, 93}}, "ab")},
        {"block inside the entries", clp(0xC350, 1, {{CF_TEXT, 2, 10}}, "ab")},
        {"offset wrapping around", clp(0xC350, 1, {{CF_TEXT, 0xFFFFFFF0u, 0x20}}, "ab")},
        {"too many entries", clp(0xC350, 0xFFFF, {}, "")},
    };
    // A new session for each case, so neither the clipboard nor an open dialog carries over to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSession s;
        ASSERT_TRUE(s.automation().write_file("C:\\BAD.CLP", c.bytes).ok());
        // The text is placed before the file is opened, and the message is dismissed before the
        // clipboard is checked for it.
        ASSERT_TRUE(s.steps("clip text \"kept\"\nstart \"CLIPBRD.EXE C:\\\\BAD.CLP\"\n"
                            "expect dialog \"Clipboard Viewer\" \"C:\\\\BAD.CLP is not a "
                            "clipboard file.\"\n"
                            "button OK\nexpect clipboard CF_TEXT\n"));
        EXPECT_EQ(clipboard_bytes(s, CF_TEXT).substr(0, 5), std::string("kept\0", 5));
    }
}

TEST(ClipboardViewer, SaveThatCannotBeWrittenLeavesNoFile) {
    // The test never creates the NOWHERE directory, so creating the file fails; the viewer must
    // name the path in its message and leave nothing behind.
    AppSession s;
    ASSERT_TRUE(s.steps("clip text \"x\"\nstart \"CLIPBRD.EXE /save C:\\\\NOWHERE\\\\X.CLP\"\n"
                        "expect dialog \"Clipboard Viewer\" \"Cannot create the file "
                        "C:\\\\NOWHERE\\\\X.CLP.\"\n"
                        "button OK\nexpect no-file C:\\\\NOWHERE\\\\X.CLP\n"));
}

// A metafile picture of a black box over the left half of a 2000x1000 window, as a program
// puts it on the clipboard, with a four-colour palette beside it.
void put_picture(AppSession& s, short mm, short x_ext, short y_ext) {
    s.as_program([=] {
        HDC dc = CreateMetaFile(nullptr);
        // The metafile records its own window of 2000 by 1000 units, so a box 1000 wide covers the
        // left half at whatever size the picture is played.
        SetWindowOrg(dc, 0, 0);
        SetWindowExt(dc, 2000, 1000);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 0, 0, 1000, 1000);
        HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
        auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(pict));
        *mfp = {mm, x_ext, y_ext, CloseMetaFile(dc)};
        GlobalUnlock(pict);
        // LOGPALETTE declares room for a single entry, so this struct repeats its layout with four
        // and is cast to it below.
        struct {
            WORD version, count;
            PALETTEENTRY entries[4];
        } palette = {0x300, 4, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}};
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // The clipboard takes over the block together with the metafile whose handle is stored in
        // it, so neither is released here.
        SetClipboardData(CF_METAFILEPICT, pict);
        SetClipboardData(CF_PALETTE, CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette)));
        CloseClipboard();
    });
}

// The viewer's Save As writes the metafile picture in the layout the readers of clipboard files
// take: the 8-byte picture, then the metafile's header and records. Kestra's Metafile -> Printer
// prints the saved file, and the viewer's Open puts the same picture and palette back.
TEST(ClipboardViewer, MetafilePicturesTravelThroughTheFile) {
    AppSession s;
    put_picture(s, MM_ANISOTROPIC, 8000, 4000);
    ASSERT_TRUE(s.steps("start CLIPBRD.EXE\n"));
    user::Rect viewer = s.window_rect("Clipboard Viewer");
    // The click lands 12 pixels inside the frame and halfway down the menu bar, which opens the
    // first menu. The position is computed from the system metrics, so it does not depend on where
    // the window stands.
    ASSERT_TRUE(
        s.steps("click " + std::to_string(viewer.left + GetSystemMetrics(SM_CXFRAME) + 12) + " " +
                std::to_string(viewer.top + GetSystemMetrics(SM_CYFRAME) +
                               GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) / 2) +
                "\nmenu \"Save As...\"\nexpect dialog \"Save As\" \"File &Name:\"\n"
                "field 1152 \"C:\\\\PIC.CLP\"\nbutton OK\nexpect no-dialog\n"));

    std::optional<std::string> file = s.automation().read_file("C:\\PIC.CLP");
    ASSERT_TRUE(file);
    ASSERT_GE(file->size(), 4u + 2 * 89);
    ASSERT_EQ(word_at(*file, 2), 2);
    std::map<uint16_t, std::string> blocks;
    for (size_t i = 0; i < 2; ++i) {
        size_t entry = 4 + 89 * i;
        uint32_t length = dword_at(*file, entry + 2), offset = dword_at(*file, entry + 6);
        ASSERT_LE(offset + length, file->size());
        blocks[word_at(*file, entry)] = file->substr(offset, length);
    }
    const std::string& picture = blocks[CF_METAFILEPICT];
    // Looking up a missing format yields an empty string, so this check also catches a picture
    // that was not saved. 18 is the size of a metafile header.
    ASSERT_GE(picture.size(), 8u + 18);
    EXPECT_EQ(word_at(picture, 0), MM_ANISOTROPIC);
    EXPECT_EQ(word_at(picture, 2), 8000);
    EXPECT_EQ(word_at(picture, 4), 4000);
    EXPECT_EQ(word_at(picture, 8), 1) << "a memory metafile's header follows the picture";
    // The header gives its size in 16-bit words at offset 6, hence the doubling.
    EXPECT_EQ(dword_at(picture, 8 + 6) * 2, picture.size() - 8) << "the records fill the block";
    // Two words, version and count, then four bytes for each of the four colours: 20 bytes.
    EXPECT_EQ(blocks[CF_PALETTE].size(), 4u + 4 * 4);
    EXPECT_EQ(word_at(blocks[CF_PALETTE], 2), 4);

    ASSERT_TRUE(s.steps("clip clear\nkey alt+f4\n"
                        "icon \"Office Laser LPT1:\" click\n"
                        "menu \"?File -> Printer > Metafile -> Printer\"\n"
                        "field 1152 \"C:\\\\PIC.CLP\"\nbutton OK\nexpect no-dialog\n"
                        "expect job 1 Metafile pages=1 state=printed\n"));

    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE C:\\\\PIC.CLP\"\n"
                        "expect clipboard CF_METAFILEPICT CF_PALETTE\n"));
    s.as_program([] {
        ASSERT_TRUE(OpenClipboard(0));
        auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
        ASSERT_TRUE(mfp);
        EXPECT_EQ(mfp->mm, MM_ANISOTROPIC);
        EXPECT_EQ(mfp->xExt, 8000);
        EXPECT_EQ(mfp->yExt, 4000);
        // GetMetaFileBits turns the handle it is given into a memory block and so uses it up.
        // Working on a copy leaves the clipboard's metafile intact.
        EXPECT_TRUE(GetMetaFileBits(CopyMetaFile(mfp->hMF, nullptr)));
        GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
        PALETTEENTRY entry[4] = {};
        EXPECT_EQ(GetPaletteEntries(GetClipboardData(CF_PALETTE), 0, 4, entry), 4);
        EXPECT_EQ(entry[3].peRed, 10);
        CloseClipboard();
    });
    // 8 cm by 4 cm on the screen, its left half black: the picture plays at its own size.
    user::Rect v = s.window_rect("Clipboard Viewer");
    int black = count_colour(s, v, kBlack);
    int dpi = 0;
    s.as_program([&] {
        HDC screen = GetDC(0);
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(0, screen);
    });
    // Extents are in hundredths of a millimetre, 2540 to the inch. At 96 dots per inch the picture
    // is 302 by 151 pixels and its black half 151 * 151 = 22801. The upper limit leaves room for
    // black in the title, menu and frame.
    const int half = (8000 * dpi / 2540 / 2) * (4000 * dpi / 2540);
    EXPECT_GT(black, half * 9 / 10);
    EXPECT_LT(black, half * 12 / 10);
}
// A 24-bit DIB of `width` x `height` in red, with a blue square of `corner` pixels in its bottom
// right corner.
std::string dib_with_corner(int width, int height, int corner) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    // Rows are padded to four bytes: a width of 5 needs 15 and takes 16, while 700 needs 2100 and
    // takes no padding.
    const int row = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) { // bottom row first
        std::string line;
        // Since rows are stored from the bottom up, y < corner picks the lowest rows of the
        // picture.
        for (int x = 0; x < width; ++x)
            line += x >= width - corner && y < corner ? std::string{'\xFF', 0, 0}
                                                      : std::string{0, 0, '\xFF'};
        line.resize(static_cast<size_t>(row), '\0');
        bytes += line;
    }
    return bytes;
}

// The scroll bar bits in a window's style follow whether the bars are shown, so the tests can ask
// for them without looking at pixels.
DWORD style_of(AppSession& s, const std::string& title) {
    DWORD style = 0;
    s.as_program([&] { style = GetWindowLong(FindWindow(nullptr, title.c_str()), GWL_STYLE); });
    return style;
}

// A picture larger than the window gets scroll bars and can be scrolled to its far corner; one
// that fits gets none, and long text gets only the vertical one.
TEST(ClipboardViewer, ScrollsWhatIsLargerThanItsWindow) {
    AppSession s;
    constexpr gdi::Rgb kBlue{0, 0, 255};
    put_on_clipboard(s, {{CF_DIB, dib_with_corner(700, 600, 40)}});
    ASSERT_TRUE(s.steps("start CLIPBRD.EXE\n"));
    user::Rect v = s.window_rect("Clipboard Viewer");
    DWORD style = style_of(s, "Clipboard Viewer");
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_EQ(count_colour(s, v, kBlue), 0) << "the far corner starts out of view";
    // A lower bound of 60000 red pixels shows that the visible part really is drawn; without it,
    // an empty window would pass the check above.
    EXPECT_GT(count_colour(s, v, kRed), 300 * 200);

    // Down to the bottom, then right a line at a time until the corner is reached.
    ASSERT_TRUE(s.steps("key end\n"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(s.steps("key right\n"));
    EXPECT_EQ(count_colour(s, v, kBlue), 40 * 40) << "the corner shows whole";

    // The scroll bar's own arrows scroll too: up from the bottom brings back red at the bottom.
    int bar_x = v.right - GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // The up arrow is the top square of the vertical bar, directly below the menu bar; half its
    // height gives its centre.
    int up_arrow_y = v.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                     GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYVSCROLL) / 2;
    ASSERT_TRUE(
        s.steps("click " + std::to_string(bar_x) + " " + std::to_string(up_arrow_y) + "\n"));
    // One line up pushes some of the corner's rows out at the bottom but not all, so a line must
    // be less than its 40 pixels.
    EXPECT_LT(count_colour(s, v, kBlue), 40 * 40);
    EXPECT_GT(count_colour(s, v, kBlue), 0);

    // The small picture arrives while the view is still scrolled to the far corner. All 256 pixels
    // must show, so the old position may not be kept.
    put_on_clipboard(s, {{CF_DIB, solid_dib(255, 0, 0)}});
    style = style_of(s, "Clipboard Viewer");
    EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(count_colour(s, v, kRed), 16 * 16);

    // Sixty short lines are too tall for the window but not too wide.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    put_on_clipboard(s, {{CF_TEXT, text + '\0'}});
    style = style_of(s, "Clipboard Viewer");
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
}
} // namespace
} // namespace w16::apps_test
