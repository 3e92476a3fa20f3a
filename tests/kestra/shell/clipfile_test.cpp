#include "../kestra_fixture.h"

#include <commdlg.h>
#include <direct.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kernel/file_fault.h"
#include "user/clipboard.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = user::automation;

class ClipFileTest : public KestraTest {
protected:
    user::Clipboard& clipboard() { return user::Clipboard::of(session()); }
    fs::path windows_file(const char* name) { return drive_c() / "WINDOWS" / name; }

    static std::vector<uint8_t> read_file(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static int32_t le32(const uint8_t* p) {
        return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                    static_cast<uint32_t>(p[3]) << 24);
    }

    // Puts data on the clipboard as another program would; every earlier format goes.
    void put_on_clipboard(std::initializer_list<std::pair<UINT, HANDLE>> entries) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        for (const auto& [format, data] : entries)
            ASSERT_NE(SetClipboardData(format, data), 0);
        ASSERT_TRUE(CloseClipboard());
    }
    static HGLOBAL block_with(const void* bytes, size_t size) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        return block;
    }
    static HBITMAP screen_bitmap(short width, short height) {
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        DeleteDC(screen);
        return bitmap;
    }
    // A 4 x 2 monochrome DIB: header, two colours and two rows of four bytes.
    static std::vector<uint8_t> small_dib() {
        std::vector<uint8_t> dib(40 + 8 + 8, 0);
        dib[0] = 40;
        dib[4] = 4;
        dib[8] = 2;
        dib[12] = 1;
        dib[14] = 1;
        dib[20] = 8;
        dib[52] = 0xF0; // the second colour is white, the first row's left half dark
        dib[48] = dib[49] = dib[50] = 0xFF;
        return dib;
    }

    // The width and height of the clipboard's CF_DIB.
    std::pair<int32_t, int32_t> clipboard_dib_size() {
        EXPECT_TRUE(OpenClipboard(0));
        HANDLE dib = GetClipboardData(CF_DIB);
        std::pair<int32_t, int32_t> size{0, 0};
        if (const auto* header = static_cast<const uint8_t*>(GlobalLock(dib))) {
            size = {le32(header + 4), le32(header + 8)};
            GlobalUnlock(dib);
        }
        CloseClipboard();
        return size;
    }

    // The Save As dialog now open: its caption and the type chosen in it.
    void expect_save_dialog(const std::string& caption, const std::string& type) {
        auto shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->caption, caption);
        bool found = false;
        for (const ui::ControlView& control : shown->controls)
            found = found || control.text == type;
        EXPECT_TRUE(found) << type;
    }
    void save_as(const std::string& name) {
        ASSERT_TRUE(ui::type_into_field(session(), kNameField, name).ok());
        ASSERT_TRUE(ui::press_button(session(), "OK").ok());
        settle();
        EXPECT_FALSE(dialog()) << "no question after OK";
    }
    void cancel_dialog() {
        ASSERT_TRUE(ui::press_button(session(), "Cancel").ok());
        settle();
        EXPECT_FALSE(dialog());
    }
    // After every command: the clipboard closed again and the cursor back.
    void expect_clipboard_closed_and_cursor_back() {
        EXPECT_FALSE(clipboard().is_open());
        EXPECT_EQ(user.cursor_name(), "arrow");
    }

    // A BMP file's width and height, after checking its file header.
    static std::pair<int32_t, int32_t> bmp_size(const std::vector<uint8_t>& file) {
        if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' ||
            static_cast<size_t>(le32(&file[2])) != file.size())
            return {0, 0};
        return {le32(&file[18]), le32(&file[22])};
    }
};

enum class Captured { Screen, Window, Client };

struct ClipboardCapture {
    WORD command;
    Captured what; // the whole screen, or the active window with or without its frame
};

class CaptureToClipboardTest : public ClipFileTest,
                               public ::testing::WithParamInterface<ClipboardCapture> {
protected:
    // A clipboard viewer of another program, which notes whether the wait cursor is shown
    // when the clipboard changes.
    void start_viewer() {
        start_inline_task(session(), "VIEWER", [](uint16_t instance) {
            WNDCLASS wc{};
            wc.lpfnWndProc = viewer_procedure;
            wc.hInstance = instance;
            wc.lpszClassName = "CursorViewer";
            RegisterClass(&wc);
            HWND viewer = CreateWindow("CursorViewer", "Viewer", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0,
                                       instance, nullptr);
            s_next_viewer = SetClipboardViewer(viewer);
            run_message_loop();
            return 0;
        });
        settle();
    }
    static LRESULT CALLBACK viewer_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
        if (message == WM_DRAWCLIPBOARD) {
            s_cursors_seen.push_back(GetCursor() == LoadCursor(0, IDC_WAIT) ? "wait" : "other");
            if (s_next_viewer)
                SendMessage(s_next_viewer, message, wparam, lparam);
            return 0;
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    static inline HWND s_next_viewer = 0;
    static inline std::vector<std::string> s_cursors_seen;
};

// The picture goes on the clipboard as CF_DIB alone, sized as what was captured, with the wait
// cursor shown meanwhile; the icon is away until the restore timer's first tick, then back as an
// icon. The capture's bitmap and palette are gone; only the DIB the clipboard now owns is left.
TEST_P(CaptureToClipboardTest, PutsOnlyADibOfTheCapturedSize) {
    boot();
    auto notepad = window("Notepad - README.TXT");
    ASSERT_TRUE(notepad);
    put_on_clipboard({{CF_TEXT, block_with("old", 4)}});
    start_viewer();
    size_t blocks = live_blocks() - 1, objects = gdi_objects();

    s_cursors_seen.clear();
    command(GetParam().command);
    EXPECT_EQ(s_cursors_seen, std::vector<std::string>{"wait"});
    EXPECT_EQ(clipboard().formats(), std::vector<UINT>{CF_DIB});
    std::pair<int32_t, int32_t> expected{640, 480};
    if (GetParam().what == Captured::Window)
        expected = {notepad->rect.right - notepad->rect.left,
                    notepad->rect.bottom - notepad->rect.top};
    RECT client;
    GetClientRect(notepad->hwnd, &client);
    if (GetParam().what == Captured::Client)
        expected = {client.right, client.bottom};
    EXPECT_EQ(clipboard_dib_size(), expected);
    EXPECT_EQ(live_blocks(), blocks + 1);
    EXPECT_EQ(gdi_objects(), objects);
    expect_clipboard_closed_and_cursor_back();

    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
    advance(1900);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
    advance(200);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

const char* capture_name(Captured what) {
    switch (what) {
    case Captured::Screen:
        return "Screen";
    case Captured::Window:
        return "Window";
    case Captured::Client:
        break;
    }
    return "Client";
}

void PrintTo(const ClipboardCapture& c, std::ostream* os) {
    *os << capture_name(c.what);
}

INSTANTIATE_TEST_SUITE_P(ScreenAndWindow, CaptureToClipboardTest,
                         ::testing::Values(ClipboardCapture{IDM_SCREENCLIP, Captured::Screen},
                                           ClipboardCapture{IDM_WINDOWCLIP, Captured::Window},
                                           ClipboardCapture{IDM_CLIENTCLIP, Captured::Client}),
                         [](const auto& info) {
                             return std::string(capture_name(info.param.what));
                         });

TEST_F(ClipFileTest, ARectangleClickedWithoutADragLeavesTheClipboardWithoutAPicture) {
    boot();
    put_on_clipboard({{CF_TEXT, block_with("old", 4)}});
    command(IDM_RECTCLIP);
    user.click({200, 200});
    settle();
    EXPECT_EQ(clipboard().count(), 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    expect_clipboard_closed_and_cursor_back();
    advance(2100);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

// "shot" typed without an extension is saved as SHOT.BMP in the Windows directory, where the
// dialog opens; a file of that name is replaced without a question.
TEST_F(ClipFileTest, ScreenToFileSavesTheTypedNameAsABmpInTheWindowsDirectory) {
    boot();
    {
        std::ofstream old(windows_file("SHOT.BMP"), std::ios::binary);
        old << "an older file of another kind";
    }
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    command(IDM_SCREENFILE);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
    expect_save_dialog("Kestra - Screen->File", "Bitmap File (*.BMP)");
    save_as("shot");

    std::vector<uint8_t> file = read_file(windows_file("SHOT.BMP"));
    EXPECT_EQ(bmp_size(file), (std::pair<int32_t, int32_t>{640, 480}));
    // The rest of the header as a reader expects it: one plane, no compression, no resolution
    // and no colours marked important; the file's own size and the pixels' place agree.
    ASSERT_GE(file.size(), 54u);
    auto le16 = [&](size_t at) { return file[at] | file[at + 1] << 8; };
    EXPECT_EQ(static_cast<size_t>(le32(&file[2])), file.size());
    EXPECT_EQ(le32(&file[14]), 40);
    EXPECT_EQ(le16(26), 1);
    EXPECT_EQ(le32(&file[30]), 0);
    EXPECT_EQ(le32(&file[38]), 0);
    EXPECT_EQ(le32(&file[42]), 0);
    EXPECT_EQ(le32(&file[50]), 0);
    int bits = le16(28);
    size_t colours = bits <= 8 ? (le32(&file[46]) ? le32(&file[46]) : 1 << bits) : 0;
    EXPECT_EQ(static_cast<size_t>(le32(&file[10])), 54 + 4 * colours);
    EXPECT_EQ(static_cast<size_t>(le32(&file[34])), file.size() - 54 - 4 * colours);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(gdi_objects(), objects);
    expect_clipboard_closed_and_cursor_back();
    advance(2100);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

// Saved from the keyboard alone (the name typed, Enter), with no mouse move to set the cursor
// again: the wait cursor of the command goes once the file is written.
TEST_F(ClipFileTest, ASaveMadeFromTheKeyboardEndsWithTheArrowBack) {
    boot();
    struct Case {
        WORD command;
        const char* name;
        const char* file;
    } cases[] = {{IDM_SCREENFILE, "shot", "SHOT.BMP"}, {IDM_CLIPFILE, "pic", "PIC.BMP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        put_on_clipboard({{CF_BITMAP, screen_bitmap(64, 64)}});
        command(c.command);
        ASSERT_TRUE(dialog());
        ASSERT_TRUE(user.type_text(c.name));
        user.key_press(VK_RETURN);
        settle();
        EXPECT_FALSE(dialog());
        EXPECT_TRUE(fs::exists(windows_file(c.file)));
        expect_clipboard_closed_and_cursor_back();
        advance(2100);
    }
}

// The dragged rectangle is captured before the dialog opens, and saved at its size.
TEST_F(ClipFileTest, RectangleToFileSavesTheDraggedRectangle) {
    boot();
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    command(IDM_RECTFILE);
    EXPECT_FALSE(dialog());
    user.mouse_down(user::MouseButton::Left, {100, 50});
    user.mouse_move({200, 90});
    user.mouse_up(user::MouseButton::Left, {220, 110});
    settle();
    expect_save_dialog("Kestra - Rectangle->File", "Bitmap File (*.BMP)");
    save_as("part.bmp");
    EXPECT_EQ(bmp_size(read_file(windows_file("PART.BMP"))),
              (std::pair<int32_t, int32_t>{120, 60}));
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(gdi_objects(), objects);
    expect_clipboard_closed_and_cursor_back();
}

TEST_F(ClipFileTest, ACancelledCaptureToFileWritesNothingAndFreesTheCapture) {
    struct Case {
        WORD command;
        const char* title;
    };
    const Case cases[] = {{IDM_CLIENTFILE, "Kestra - Client->File"},
                          {IDM_WINDOWFILE, "Kestra - Window->File"}};
    boot();
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        command(c.command);
        expect_save_dialog(c.title, "Bitmap File (*.BMP)");
        cancel_dialog();
        EXPECT_EQ(live_blocks(), blocks);
        EXPECT_EQ(gdi_objects(), objects);
        expect_clipboard_closed_and_cursor_back();
        EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
        advance(2100);
        EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
    }
    for (const auto& entry : fs::directory_iterator(drive_c() / "WINDOWS"))
        EXPECT_NE(entry.path().extension(), ".BMP") << entry.path();
}

// A device bitmap wins over the text beside it: it is converted and saved, the conversion freed,
// the clipboard's own data left as it was.
TEST_F(ClipFileTest, ClipboardToFileSavesABitmapBeforeText) {
    boot();
    put_on_clipboard({{CF_TEXT, block_with("text", 5)}, {CF_BITMAP, screen_bitmap(24, 10)}});
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    command(IDM_CLIPFILE);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
    expect_save_dialog("Kestra - Clipboard->File", "Bitmap File (*.BMP)");
    EXPECT_TRUE(clipboard().is_open()) << "held open across the dialog";
    save_as("pic");

    EXPECT_EQ(bmp_size(read_file(windows_file("PIC.BMP"))), (std::pair<int32_t, int32_t>{24, 10}));
    EXPECT_EQ(clipboard().formats(), (std::vector<UINT>{CF_TEXT, CF_BITMAP}));
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(gdi_objects(), objects);
    expect_clipboard_closed_and_cursor_back();
}

TEST_F(ClipFileTest, ClipboardToFileSavesTheClipboardsOwnDibAndLeavesIt) {
    boot();
    std::vector<uint8_t> dib = small_dib();
    HGLOBAL block = block_with(dib.data(), dib.size());
    put_on_clipboard({{CF_DIB, block}});
    size_t blocks = live_blocks();
    command(IDM_CLIPFILE);
    expect_save_dialog("Kestra - Clipboard->File", "Bitmap File (*.BMP)");
    save_as("own");

    std::vector<uint8_t> file = read_file(windows_file("OWN.BMP"));
    ASSERT_EQ(file.size(), 14 + dib.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.end()), dib);
    EXPECT_EQ(live_blocks(), blocks);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(GetClipboardData(CF_DIB), block);
    EXPECT_EQ(std::memcmp(GlobalLock(block), dib.data(), dib.size()), 0);
    GlobalUnlock(block);
    CloseClipboard();
    expect_clipboard_closed_and_cursor_back();
}

// The whole block is written: the letters, their zero and the rest of the block.
TEST_F(ClipFileTest, ClipboardTextIsSavedAsItsWholeBlock) {
    boot();
    HGLOBAL text = block_with("abc", 4);
    put_on_clipboard({{CF_TEXT, text}});
    DWORD block_size = GlobalSize(text);
    command(IDM_CLIPFILE);
    expect_save_dialog("Kestra - Clipboard->File", "Text File (*.TXT)");
    save_as("note");

    std::vector<uint8_t> file = read_file(windows_file("NOTE.TXT"));
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.size(), block_size);
    EXPECT_EQ(std::memcmp(file.data(), "abc", 4), 0);
    EXPECT_TRUE(clipboard().available(CF_TEXT));
    expect_clipboard_closed_and_cursor_back();

    // A text larger than one write goes out piece after piece, each in its place.
    std::string big;
    for (int i = 0; big.size() < 70000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    put_on_clipboard({{CF_TEXT, block_with(big.c_str(), big.size() + 1)}});
    command(IDM_CLIPFILE);
    save_as("big");
    file = read_file(windows_file("BIG.TXT"));
    ASSERT_GE(file.size(), big.size() + 1);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), file.begin()));
}

// A metafile picture is saved as a plain metafile file, header and records as they were.
TEST_F(ClipFileTest, ClipboardMetafileIsSavedAsAMetafileFile) {
    boot();
    // The 18-byte header (type 1, header of 9 words, version 0x300, 12 words in all, no objects,
    // largest record 3 words) and the closing record.
    const uint8_t bits[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0,
                            3, 0, 0, 0, 0, 0, 3,  0, 0, 0, 0, 0};
    HMETAFILE metafile = SetMetaFileBits(block_with(bits, sizeof(bits)));
    ASSERT_NE(metafile, 0);
    METAFILEPICT picture{MM_TEXT, 10, 10, metafile};
    put_on_clipboard({{CF_METAFILEPICT, block_with(&picture, sizeof(picture))}});
    size_t blocks = live_blocks();
    command(IDM_CLIPFILE);
    expect_save_dialog("Kestra - Clipboard->File", "Windows Metafile (*.WMF)");
    save_as("pict");

    // The file is marked as a metafile on disk; the rest is the picture's own.
    std::vector<uint8_t> expected(std::begin(bits), std::end(bits));
    expected[0] = 2;
    EXPECT_EQ(read_file(windows_file("PICT.WMF")), expected);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_TRUE(clipboard().available(CF_METAFILEPICT));
    expect_clipboard_closed_and_cursor_back();
}

// A save that cannot be completed, on a disk that is full or fills during the write, leaves no
// file that would pass for the saved one, and the user is told.
TEST_F(ClipFileTest, ASaveThatCannotBeCompletedLeavesNoFileAndIsReported) {
    boot();
    const uint8_t bits[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0,
                            3, 0, 0, 0, 0, 0, 3,  0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        WORD command;
        UINT format; // what the clipboard holds, or 0 for a capture
        bool drive_full;
        uint64_t bytes_left;
        const char* title;
        const char* file;
    } cases[] = {
        {"the screen, the disk filling part way", IDM_SCREENFILE, 0, false, 192512,
         "Kestra - Screen->File", "SHOT.BMP"},
        {"the screen, the disk full", IDM_SCREENFILE, 0, true, 0, "Kestra - Screen->File",
         "SHOT.BMP"},
        {"the clipboard's picture", IDM_CLIPFILE, CF_BITMAP, false, 100, "Kestra - Clipboard->File",
         "PIC.BMP"},
        {"the clipboard's text", IDM_CLIPFILE, CF_TEXT, false, 100, "Kestra - Clipboard->File",
         "NOTE.TXT"},
        {"the clipboard's metafile", IDM_CLIPFILE, CF_METAFILEPICT, true, 0,
         "Kestra - Clipboard->File", "PICT.WMF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.format == CF_TEXT)
            put_on_clipboard({{CF_TEXT, block_with(std::string(5000, 't').c_str(), 5001)}});
        if (c.format == CF_BITMAP)
            put_on_clipboard({{CF_BITMAP, screen_bitmap(64, 64)}});
        if (c.format == CF_METAFILEPICT) {
            METAFILEPICT picture{MM_TEXT, 10, 10, SetMetaFileBits(block_with(bits, sizeof bits))};
            put_on_clipboard({{CF_METAFILEPICT, block_with(&picture, sizeof picture)}});
        }
        Leftovers left = leftovers();
        command(c.command);
        auto shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->caption, c.title);
        FileFaults& faults = session().component<FileFaults>();
        if (c.drive_full)
            faults.set_drive_full('C', true);
        else
            faults.fail_writes_after(c.bytes_left);
        ASSERT_TRUE(ui::type_into_field(session(), kNameField, c.file).ok());
        ASSERT_TRUE(ui::press_button(session(), "OK").ok());
        settle();
        faults.set_drive_full('C', false);
        faults.clear();
        expect_message("The file could not be written. Nothing was saved.");
        EXPECT_FALSE(dialog());
        EXPECT_FALSE(fs::exists(windows_file(c.file)));
        EXPECT_EQ(leftovers(), left);
        expect_clipboard_closed_and_cursor_back();
    }
}

// Every file command's dialog: its title, the Windows directory it opens in, the types it offers
// and the one it starts with; Cancel ends the command with nothing done.
TEST_F(ClipFileTest, EachFileCommandsDialogOffersItsTypesInTheWindowsDirectory) {
    boot();
    const std::vector<std::string> open_types = {
        "Bitmap File (*.BMP)", "Windows Metafile (*.WMF)", "Text File (*.TXT)",
        "Run Length Encoded Bitmap File (*.RLE)", "All Files (*.*)"};
    const std::vector<std::string> save_types(open_types.begin(), open_types.begin() + 3);
    struct Case {
        WORD command;
        UINT format; // what the clipboard holds
        const char* title;
        bool save;
        const char* chosen;
    } cases[] = {
        {IDM_SCREENFILE, 0, "Kestra - Screen->File", true, "Bitmap File (*.BMP)"},
        {IDM_WINDOWFILE, 0, "Kestra - Window->File", true, "Bitmap File (*.BMP)"},
        {IDM_CLIENTFILE, 0, "Kestra - Client->File", true, "Bitmap File (*.BMP)"},
        {IDM_CLIPFILE, CF_BITMAP, "Kestra - Clipboard->File", true, "Bitmap File (*.BMP)"},
        {IDM_CLIPFILE, CF_METAFILEPICT, "Kestra - Clipboard->File", true,
         "Windows Metafile (*.WMF)"},
        {IDM_CLIPFILE, CF_TEXT, "Kestra - Clipboard->File", true, "Text File (*.TXT)"},
        {IDM_BITMAPFILEPRINT, 0, "Kestra - Bitmap File->Printer", false, "Bitmap File (*.BMP)"},
        {IDM_ADJBITMAPFILEPRINT, 0, "Kestra - Bitmap File->Printer", false, "Bitmap File (*.BMP)"},
        {IDM_BITMAPFILECLIP, 0, "Kestra - Bitmap File->Clipboard", false, "Bitmap File (*.BMP)"},
        {IDM_METAFILEPRINT, 0, "Kestra - Metafile->Printer", false, "Windows Metafile (*.WMF)"},
        {IDM_METAFILECLIP, 0, "Kestra - Metafile->Clipboard", false, "Windows Metafile (*.WMF)"},
        {IDM_TEXTFILEPRINT, 0, "Kestra - Text File->Printer", false, "Text File (*.TXT)"},
        {IDM_TEXTFILECLIP, 0, "Kestra - Text File->Clipboard", false, "Text File (*.TXT)"},
    };
    const uint8_t bits[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0,
                            3, 0, 0, 0, 0, 0, 3,  0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.format == CF_TEXT)
            put_on_clipboard({{CF_TEXT, block_with("text", 5)}});
        if (c.format == CF_BITMAP)
            put_on_clipboard({{CF_BITMAP, screen_bitmap(8, 8)}});
        if (c.format == CF_METAFILEPICT) {
            METAFILEPICT picture{MM_TEXT, 10, 10, SetMetaFileBits(block_with(bits, sizeof bits))};
            put_on_clipboard({{CF_METAFILEPICT, block_with(&picture, sizeof picture)}});
        }
        // Another folder is current before the command: the command enters the Windows one.
        ASSERT_TRUE(fs::create_directories(drive_c() / "ELSEWHERE") ||
                    fs::exists(drive_c() / "ELSEWHERE"));
        start_inline_task(session(), "CD", [](uint16_t) {
            _chdir("C:\\ELSEWHERE");
            return 0;
        });
        settle();
        size_t before = jobs().size();
        Leftovers left = leftovers();
        command(c.command);
        FileDialogView shown = file_dialog();
        EXPECT_EQ(shown.caption, c.title);
        EXPECT_EQ(shown.folder, "c:\\windows");
        EXPECT_EQ(shown.types, c.save ? save_types : open_types);
        EXPECT_EQ(shown.chosen, c.chosen);
        cancel_dialog();
        EXPECT_EQ(jobs().size(), before);
        EXPECT_EQ(leftovers(), left);
        expect_clipboard_closed_and_cursor_back();
        advance(2100);
    }
}

TEST_F(ClipFileTest, ClipboardToFileCancelledWritesNothing) {
    boot();
    put_on_clipboard({{CF_BITMAP, screen_bitmap(8, 8)}});
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    command(IDM_CLIPFILE);
    cancel_dialog();
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_EQ(clipboard().formats(), std::vector<UINT>{CF_BITMAP});
    expect_clipboard_closed_and_cursor_back();
}

TEST_F(ClipFileTest, ClipboardToFileWithNothingUsableSaysSo) {
    boot();
    put_on_clipboard({{CF_OEMTEXT, block_with("oem", 4)}});
    command(IDM_CLIPFILE);
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->message_box);
    EXPECT_EQ(shown->caption, "Kestra");
    EXPECT_EQ(shown->message_box_style, UINT(MB_OK));
    EXPECT_EQ(shown->static_texts, std::vector<std::string>{"Unrecognizable Clipboard Format"});
    ASSERT_TRUE(ui::press_button(session(), "OK").ok());
    settle();
    EXPECT_FALSE(dialog());
    expect_clipboard_closed_and_cursor_back();
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

TEST_F(ClipFileTest, ClearClipboardEmptiesEveryFormat) {
    boot();
    put_on_clipboard({{CF_TEXT, block_with("text", 5)}, {CF_BITMAP, screen_bitmap(8, 8)}});
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    command(IDM_CLEARCLIP);
    EXPECT_EQ(clipboard().count(), 0);
    EXPECT_EQ(live_blocks(), blocks - 1);
    EXPECT_EQ(gdi_objects(), objects - 1);
    EXPECT_FALSE(clipboard().is_open());
    EXPECT_FALSE(dialog());
}

TEST_F(ClipFileTest, ViewClipboardStartsTheViewer) {
    boot();
    EXPECT_FALSE(window("Clipboard Viewer"));
    command(IDM_VIEWCLIP);
    auto viewer = window("Clipboard Viewer");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->class_name, "Clipboard");
}

} // namespace
} // namespace w16::testing
