#include <windows.h>

#include <cstring>
#include <map>

#include "platform/apps/app_session.h"
#include "gdi/display.h"

namespace w16::apps_test {
namespace {

// A 16x16 24-bit DIB of one colour, packed as the clipboard holds it.
std::string solid_dib(uint8_t r, uint8_t g, uint8_t b) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 16;
    header.biHeight = 16;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (int i = 0; i < 16 * 16; ++i)
        bytes += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    return bytes;
}

void put_on_clipboard(AppSession& s, const std::map<UINT, std::string>& formats) {
    s.as_program([&] {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        for (const auto& [format, bytes] : formats) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
            memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            SetClipboardData(format, block);
        }
        CloseClipboard();
    });
}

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

uint16_t word_at(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}
uint32_t dword_at(const std::string& b, size_t at) {
    return word_at(b, at) | static_cast<uint32_t>(word_at(b, at + 2)) << 16;
}

TEST(ClipboardViewer, ShowsThePictureOrTextAndFollowsChanges) {
    AppSession s;
    put_on_clipboard(s, {{CF_DIB, solid_dib(255, 0, 0)}});
    ASSERT_TRUE(s.steps("start \"Clipbrd\"\nexpect window \"Clipboard Viewer\" normal\n"));
    user::Rect viewer = s.window_rect("Clipboard Viewer");
    EXPECT_EQ(count_colour(s, viewer, kRed), 16 * 16);

    put_on_clipboard(s, {{CF_TEXT, std::string("Words on the clipboard\0", 23)}});
    EXPECT_EQ(count_colour(s, viewer, kRed), 0);
    int with_text = count_colour(s, viewer, kBlack);
    ASSERT_TRUE(s.steps("clip clear\n"));
    int empty = count_colour(s, viewer, kBlack);
    EXPECT_GT(with_text, empty + 50) << "the text is drawn, and wiped when the clipboard empties";
}

// A DIB cut short by the program that made it is not drawn: its rows would be read past its
// block.
TEST(ClipboardViewer, DrawsNoDibLongerThanItsBlock) {
    AppSession s;
    const std::string dib = solid_dib(255, 0, 0);
    std::string many_colours = dib;
    many_colours[32] = '\x01'; // biClrUsed 65537: a colour table far past the block
    many_colours[34] = '\x01';
    for (const std::string& bad : {dib.substr(0, 40 + 16 * 48 / 2), many_colours}) {
        put_on_clipboard(s, {{CF_DIB, bad}});
        ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE\"\nexpect window \"Clipboard Viewer\" normal\n"));
        EXPECT_EQ(count_colour(s, s.window_rect("Clipboard Viewer"), kRed), 0);
    }
}

// Another program in the viewer chain: it counts what reaches it.
struct ChainMember {
    HWND window = 0;
    HWND next = 0;
    int draws = 0;
    int changes = 0;
};
ChainMember s_member;

LRESULT CALLBACK member_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DRAWCLIPBOARD:
        ++s_member.draws;
        if (s_member.next)
            SendMessage(s_member.next, message, wparam, lparam);
        return 0;
    case WM_CHANGECBCHAIN:
        ++s_member.changes;
        if (wparam == s_member.next)
            s_member.next = LOWORD(lparam);
        else if (s_member.next)
            SendMessage(s_member.next, message, wparam, lparam);
        return 0;
    case WM_DESTROY:
        ChangeClipboardChain(hwnd, s_member.next);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST(ClipboardViewer, PassesChangesDownTheChainAndLeavesItWhole) {
    AppSession s;
    s_member = {};
    start_inline_task(s.session(), "MEMBER", [](uint16_t instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = member_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "ChainMember";
        RegisterClass(&wc);
        s_member.window = CreateWindow("ChainMember", "Member", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0,
                                       instance, nullptr);
        s_member.next = SetClipboardViewer(s_member.window);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        return 0;
    });
    s.automation().run_until_idle();
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE\"\n"));
    int before = s_member.draws;
    // The viewer, first in the chain now, passes every change on.
    put_on_clipboard(s, {{CF_DIB, solid_dib(255, 0, 0)}});
    EXPECT_EQ(s_member.draws, before + 1);
    // Leaving, it hands its place to the member, which keeps hearing of changes.
    ASSERT_TRUE(s.steps("key alt+f4\nexpect no-window \"Clipboard Viewer\"\nclip clear\n"));
    EXPECT_EQ(s_member.draws, before + 2);
    // The member leaving while a new viewer is first: the viewer is told, and goes on showing
    // the clipboard.
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE\"\n"));
    s.as_program([] { PostMessage(s_member.window, WM_CLOSE, 0, 0); });
    ASSERT_TRUE(s.steps("clip text \"after\"\nexpect window \"Clipboard Viewer\" normal\n"));
    EXPECT_EQ(count_colour(s, s.window_rect("Clipboard Viewer"), kRed), 0);
}

TEST(ClipboardViewer, SavesAndOpensClipboardFiles) {
    AppSession s;
    const std::string text("Saved text\0", 11);
    const std::string dib = solid_dib(0, 0, 255);
    put_on_clipboard(s, {{CF_TEXT, text}, {CF_DIB, dib}});
    ASSERT_TRUE(s.steps("start \"CLIPBRD.EXE /save C:\\\\SAVED.CLP\"\nexpect no-dialog\n"));

    std::optional<std::string> file = s.automation().read_file("C:\\SAVED.CLP");
    ASSERT_TRUE(file);
    ASSERT_GE(file->size(), 4u + 2 * 89);
    EXPECT_EQ(word_at(*file, 0), 0xC350);
    ASSERT_EQ(word_at(*file, 2), 2);
    std::map<uint16_t, std::string> blocks;
    size_t end = 4 + 2 * 89;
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
    EXPECT_EQ(blocks[CF_TEXT].substr(0, text.size()), text);
    EXPECT_EQ(blocks[CF_DIB].substr(0, dib.size()), dib);

    ASSERT_TRUE(s.steps("clip clear\nkey alt+f4\n"
                        "start \"CLIPBRD.EXE C:\\\\SAVED.CLP\"\n"
                        "expect clipboard CF_TEXT CF_DIB\n"));
    EXPECT_EQ(clipboard_bytes(s, CF_TEXT).substr(0, text.size()), text);
    EXPECT_EQ(clipboard_bytes(s, CF_DIB).substr(0, dib.size()), dib);
    EXPECT_EQ(count_colour(s, s.window_rect("Clipboard Viewer"), gdi::Rgb{0, 0, 255}), 16 * 16);
}

TEST(ClipboardViewer, BitmapsTravelThroughTheFileToo) {
    AppSession s;
    s.as_program([] {
        static const uint8_t bits[8 * 2] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                            0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits);
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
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
        EXPECT_EQ(bits[0], 0xAA);
        EXPECT_EQ(bits[2], 0x55);
        CloseClipboard();
    });
}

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSession s;
        ASSERT_TRUE(s.automation().write_file("C:\\BAD.CLP", c.bytes).ok());
        ASSERT_TRUE(s.steps("clip text \"kept\"\nstart \"CLIPBRD.EXE C:\\\\BAD.CLP\"\n"
                            "expect dialog \"Clipboard Viewer\" \"C:\\\\BAD.CLP is not a "
                            "clipboard file.\"\n"
                            "button OK\nexpect clipboard CF_TEXT\n"));
        EXPECT_EQ(clipboard_bytes(s, CF_TEXT).substr(0, 5), std::string("kept\0", 5));
    }
}

TEST(ClipboardViewer, SaveThatCannotBeWrittenLeavesNoFile) {
    AppSession s;
    ASSERT_TRUE(s.steps("clip text \"x\"\nstart \"CLIPBRD.EXE /save C:\\\\NOWHERE\\\\X.CLP\"\n"
                        "expect dialog \"Clipboard Viewer\" \"Cannot create the file "
                        "C:\\\\NOWHERE\\\\X.CLP.\"\n"
                        "button OK\nexpect no-file C:\\\\NOWHERE\\\\X.CLP\n"));
}

} // namespace
} // namespace w16::apps_test
