#include "../kestra_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace w16::testing {
namespace {

namespace ui = user::automation;
namespace fs = std::filesystem;

class MetafilePrintTest : public KestraTest {
protected:
    void SetUp() override { boot(); }

    // The records of a metafile that fills (left, top)-(right, bottom) black; with `window`, its
    // own records first set the window to (0, 0) and extent (2000, 1000).
    static std::vector<uint8_t> black_box(short left, short top, short right, short bottom,
                                          bool window) {
        HDC dc = CreateMetaFile(nullptr);
        if (window) {
            SetWindowOrg(dc, 0, 0);
            SetWindowExt(dc, 2000, 1000);
        }
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, left, top, right, bottom);
        HMETAFILE mf = CloseMetaFile(dc);
        HGLOBAL bits = GetMetaFileBits(mf);
        std::vector<uint8_t> out(GlobalSize(bits));
        std::memcpy(out.data(), GlobalLock(bits), out.size());
        GlobalUnlock(bits);
        GlobalFree(bits);
        return out;
    }
    // Grows by resize and copy: the optimiser's array-bounds check misreads vector::insert
    // onto a vector of a known small size.
    static void append(std::vector<uint8_t>& file, const void* bytes, size_t size) {
        size_t at = file.size();
        file.resize(at + size);
        if (size)
            std::memcpy(file.data() + at, bytes, size);
    }
    static std::vector<uint8_t> placeable(short left, short top, short right, short bottom,
                                          const std::vector<uint8_t>& records) {
        std::vector<uint8_t> file(22, 0);
        uint32_t key = 0x9AC6CDD7u;
        short box[4] = {left, top, right, bottom};
        std::memcpy(&file[0], &key, 4);
        std::memcpy(&file[6], box, 8);
        file[14] = 0xE8; // 1000 units per inch
        file[15] = 0x03;
        append(file, records.data(), records.size());
        return file;
    }
    // As some writers make a placeable file: its metafile header's size, in words, also counts
    // the 22-byte placeable header.
    static std::vector<uint8_t> size_counts_placeable_header(std::vector<uint8_t> file) {
        uint32_t words;
        std::memcpy(&words, &file[22 + 6], 4);
        file.resize(22 + words * 2); // the records and nothing after them
        words += 11;
        std::memcpy(&file[22 + 6], &words, 4);
        return file;
    }
    // A clipboard file with a text entry, then the metafile picture entry.
    static std::vector<uint8_t> clipboard_file(short mm, short x_ext, short y_ext,
                                               const std::vector<uint8_t>& records) {
        std::vector<uint8_t> file(4 + 2 * 89, 0);
        file[0] = 0x50;
        file[1] = 0xC3;
        file[2] = 2;
        uint32_t text_length = 4, text_offset = static_cast<uint32_t>(file.size());
        uint32_t length = static_cast<uint32_t>(8 + records.size()), offset = text_offset + 4;
        file[4] = 1; // CF_TEXT
        std::memcpy(&file[6], &text_length, 4);
        std::memcpy(&file[10], &text_offset, 4);
        file[4 + 89] = 3; // CF_METAFILEPICT
        std::memcpy(&file[4 + 89 + 2], &length, 4);
        std::memcpy(&file[4 + 89 + 6], &offset, 4);
        const uint8_t text[] = {'t', 'x', 't', 0};
        append(file, text, sizeof text);
        short picture[4] = {mm, x_ext, y_ext, 0};
        const auto* p = reinterpret_cast<const uint8_t*>(picture);
        append(file, p, 8);
        append(file, records.data(), records.size());
        return file;
    }
    void write_file(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(drive_c() / "WINDOWS" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // The share of black among pixels sampled in the page's fraction (x0..x1, y0..y1).
    static double ink(const spooler::PrintedPage& page, double x0, double x1, double y0,
                      double y1) {
        const gdi::Surface surface = page.surface();
        int w = surface.width(), h = surface.height(), black = 0, total = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); y += 7)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); x += 7, ++total)
                black += surface.get(x, y) == 0 ? 1 : 0;
        return total ? static_cast<double>(black) / total : 0;
    }
    const spooler::PrintJob& print(const char* name) {
        size_t before = jobs().size();
        command(IDM_METAFILEPRINT);
        open_in_dialog("Kestra - Metafile->Printer", name);
        EXPECT_FALSE(dialog());
        EXPECT_EQ(jobs().size(), before + 1);
        return *jobs().back();
    }
};

// Each source mapped as it asks, end to end: one page of the document "Metafile", the box where
// the mapping puts it, and nothing left behind but the program's own in-memory picture.
TEST_F(MetafilePrintTest, EachKindOfFileIsMappedOntoThePageAsItsSourceAsks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool left_half_black, right_half_black;
    } cases[] = {
        // Own records set the window (0,0)-(2000,1000): the box fills the page.
        {"PLAIN.WMF", black_box(0, 0, 2000, 1000, true), true, true},
        {"FULL.WMF", placeable(0, 0, 2000, 1000, black_box(0, 0, 2000, 1000, false)), true, true},
        {"CENTRED.WMF", placeable(-100, -50, 100, 50, black_box(-100, -50, 0, 50, false)), true,
         false},
        // A box with a positive left edge gets |left| + |right| as its width: half the page.
        {"SHIFTED.WMF", placeable(100, 0, 300, 200, black_box(100, 0, 300, 200, false)), true,
         false},
        {"ANISO.CLP", clipboard_file(MM_ANISOTROPIC, 2000, 1000, black_box(0, 0, 1000, 1000, true)),
         true, false},
        {"COUNTED.WMF",
         size_counts_placeable_header(
             placeable(0, 0, 2000, 1000, black_box(0, 0, 1000, 1000, false))),
         true, false},
    };
    for (const Case& c : cases) {
        write_file(c.name, c.bytes);
        size_t objects = gdi_objects();
        const spooler::PrintJob& job = print(c.name);
        EXPECT_EQ(job.document, "Metafile") << c.name;
        EXPECT_EQ(spooler::to_string(job.state), std::string("printed")) << c.name;
        ASSERT_EQ(job.pages.size(), 1u) << c.name;
        EXPECT_EQ(ink(job.pages[0], 0.05, 0.45, 0.1, 0.9) > 0.95, c.left_half_black) << c.name;
        EXPECT_EQ(ink(job.pages[0], 0.55, 0.95, 0.1, 0.9) > 0.95, c.right_half_black) << c.name;
        EXPECT_EQ(ink(job.pages[0], 0.55, 0.95, 0.1, 0.9) < 0.05, !c.right_half_black) << c.name;
        EXPECT_TRUE(IsWindowEnabled(kestra_window()));
        EXPECT_LE(gdi_objects(), objects + 1) << c.name; // at most the picture kept in memory
    }
}

// A clipboard picture in MM_TEXT is played unscaled from the top left corner.
TEST_F(MetafilePrintTest, AFixedMappingModePlaysUnscaledFromTheTopLeft) {
    write_file("TEXT.CLP", clipboard_file(MM_TEXT, 0, 0, black_box(0, 0, 100, 100, false)));
    const spooler::PrintJob& job = print("TEXT.CLP");
    ASSERT_EQ(job.pages.size(), 1u);
    const gdi::Surface& page = job.pages[0].surface();
    EXPECT_EQ(page.get(50, 50), 0u);
    EXPECT_NE(page.get(150, 150), 0u);
}

// MM_ISOTROPIC without extents sets no window: the records' square window keeps its shape and
// fills the page's width from the top.
TEST_F(MetafilePrintTest, AnIsotropicPictureWithoutExtentsKeepsItsRecordsWindow) {
    HDC dc = CreateMetaFile(nullptr);
    SetWindowExt(dc, 2000, 2000);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 2000, 2000);
    HGLOBAL bits = GetMetaFileBits(CloseMetaFile(dc));
    const auto* held = static_cast<const uint8_t*>(GlobalLock(bits));
    std::vector<uint8_t> records(held, held + GlobalSize(bits));
    GlobalUnlock(bits);
    GlobalFree(bits);
    write_file("SQUARE.CLP", clipboard_file(MM_ISOTROPIC, 0, 0, records));
    const spooler::PrintJob& job = print("SQUARE.CLP");
    ASSERT_EQ(job.pages.size(), 1u);
    const gdi::Surface& page = job.pages[0].surface();
    ASSERT_LT(page.width(), page.height());
    double square = static_cast<double>(page.width()) / page.height();
    EXPECT_GT(ink(job.pages[0], 0.05, 0.95, 0.02, square - 0.05), 0.95);
    EXPECT_LT(ink(job.pages[0], 0.05, 0.95, square + 0.05, 0.98), 0.05);
}

// Bad files: the reader's message, no job, no memory kept.
TEST_F(MetafilePrintTest, FilesThatAreNoMetafileAreRefusedWithTheReadersMessage) {
    std::vector<uint8_t> no_picture = clipboard_file(MM_TEXT, 0, 0, {});
    no_picture[4 + 89] = 2; // the picture entry is a bitmap now
    std::vector<uint8_t> short_placeable = placeable(0, 0, 10, 10, black_box(0, 0, 10, 10, false));
    short_placeable.resize(30);
    std::vector<uint8_t> cut_placeable = placeable(0, 0, 10, 10, black_box(0, 0, 10, 10, false));
    cut_placeable.resize(22 + 18 + 2); // the header, and a word of the records its size promises
    std::vector<uint8_t> cut_counted =
        size_counts_placeable_header(placeable(0, 0, 10, 10, black_box(0, 0, 10, 10, false)));
    cut_counted.resize(cut_counted.size() - 2); // short by more than the placeable header
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
        UINT icon;
    } cases[] = {
        {"TINY.WMF", {1, 0}, "unable to read file", MB_ICONEXCLAMATION},
        {"TYPE.WMF",
         {7, 0, 9, 0, 0, 3, 0, 0, 0, 0},
         "This file is not a valid metafile",
         MB_ICONEXCLAMATION},
        {"NOCLIP.CLP",
         {1, 2, 3, 4, 5},
         "This file is not a valid clipboard file",
         MB_ICONEXCLAMATION},
        {"NOPICT.CLP", no_picture, "This CLP file doesn't contain a valid metafile",
         MB_ICONEXCLAMATION},
        {"CUTHEAD.CLP",
         {0x50, 0xC3, 2, 0, 3, 0},
         "read of clipboard header failed",
         MB_ICONEXCLAMATION},
        {"SHORT.WMF", short_placeable, "Unable to read metafile header", MB_ICONSTOP},
        {"CUT.WMF", cut_placeable, "Unable to read metafile bits", MB_ICONSTOP},
        {"CUTCOUNT.WMF", cut_counted, "Unable to read metafile bits", MB_ICONSTOP},
    };
    for (const Case& c : cases) {
        write_file(c.name, c.bytes);
        size_t blocks = live_blocks();
        command(IDM_METAFILEPRINT);
        open_in_dialog("Kestra - Metafile->Printer", c.name);
        expect_message(c.message, "Error", c.icon);
        EXPECT_FALSE(dialog()) << c.name;
        EXPECT_EQ(live_blocks(), blocks) << c.name;
    }
    EXPECT_TRUE(jobs().empty());
}

// The readers' fuzz seeds print, and every file of the malformed folder is refused with the
// readers' messages before any job; nothing is left behind either way.
TEST_F(MetafilePrintTest, TheFuzzSeedsPrintAndTheMalformedFilesAreRefused) {
    struct Folder {
        fs::path path;
        bool prints;
    } folders[] = {{fs::path(W16_SOURCE_DIR) / "fuzz" / "seeds" / "kestra_readers", true},
                   {fs::path(W16_SOURCE_DIR) / "tests" / "kestra" / "malformed", false}};
    Leftovers base = leftovers();
    for (const Folder& folder : folders) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder.path))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty()) << folder.path;
        for (const fs::path& file : files) {
            std::string name = file.filename().string();
            SCOPED_TRACE(name);
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            write_file(name.c_str(), bytes);
            size_t before = jobs().size();
            command(IDM_METAFILEPRINT);
            open_in_dialog("Kestra - Metafile->Printer", name);
            int messages = 0;
            for (auto shown = dialog(); shown && shown->message_box && messages < 3;
                 shown = dialog(), ++messages) {
                EXPECT_EQ(shown->caption, "Error");
                ASSERT_TRUE(ui::press_button(session(), "OK").ok());
                settle();
            }
            EXPECT_FALSE(dialog());
            EXPECT_EQ(messages > 0, !folder.prints);
            EXPECT_EQ(jobs().size(), before + (folder.prints ? 1 : 0));
            // At most the one metafile read into memory stays, with its block, until the next
            // file replaces it: nothing piles up from file to file.
            Leftovers now = leftovers();
            EXPECT_LE(now.metafiles, base.metafiles + 1);
            EXPECT_EQ(now.blocks - base.blocks, now.metafiles - base.metafiles);
            EXPECT_EQ(now.locks, 0u);
            EXPECT_TRUE(IsWindowEnabled(kestra_window()));
        }
    }
}

TEST_F(MetafilePrintTest, WithoutADefaultPrinterNoFileIsAskedFor) {
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    command(IDM_METAFILEPRINT);
    expect_message("This option requires a default printer.", "Kestra", MB_ICONSTOP);
    EXPECT_TRUE(jobs().empty());
}

TEST_F(MetafilePrintTest, AFailingStartIsReportedAndNothingIsPrinted) {
    write_file("PLAIN.WMF", black_box(0, 0, 2000, 1000, true));
    size_t objects = gdi_objects();
    session().component<spooler::Spooler>().fail_next(spooler::PrintFault::StartDoc,
                                                      SP_ERROR | SP_NOTREPORTED);
    command(IDM_METAFILEPRINT);
    open_in_dialog("Kestra - Metafile->Printer", "PLAIN.WMF");
    expect_message("Unable to start print job", "Kestra", MB_ICONSTOP);
    EXPECT_FALSE(dialog());
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_TRUE(IsWindowEnabled(kestra_window()));
}

TEST_F(MetafilePrintTest, CancelInTheAbortDialogCancelsTheJob) {
    ASSERT_TRUE(session().component<spooler::Spooler>().set_port_time("LPT1:", 1000).ok());
    write_file("PLAIN.WMF", black_box(0, 0, 2000, 1000, true));
    command(IDM_METAFILEPRINT);
    open_in_dialog("Kestra - Metafile->Printer", "PLAIN.WMF");
    ASSERT_TRUE(dialog());
    ASSERT_TRUE(ui::press_button(session(), "Cancel").ok());
    advance(3000);
    EXPECT_FALSE(dialog());
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(spooler::to_string(jobs()[0]->state), std::string("cancelled"));
    EXPECT_TRUE(IsWindowEnabled(kestra_window()));
}

// Clipboard -> Printer of a picture gives up the program's own metafile, read from a file before,
// instead of losing it: no metafile is left behind.
TEST_F(MetafilePrintTest, PrintingTheClipboardsPictureFreesTheProgramsOwnMetafile) {
    write_file("FULL.WMF", placeable(0, 0, 2000, 1000, black_box(0, 0, 2000, 1000, false)));
    HDC dc = CreateMetaFile(nullptr);
    Rectangle(dc, 0, 0, 10, 10);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
    *picture = {MM_ANISOTROPIC, 100, 100, CloseMetaFile(dc)};
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_METAFILEPICT, block);
    CloseClipboard();
    Leftovers before = leftovers();
    print("FULL.WMF");
    EXPECT_EQ(leftovers().metafiles, before.metafiles + 1); // the placeable file's, in memory
    command(IDM_CLIPPRINT);
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_EQ(jobs()[1]->document, "Metafile");
    EXPECT_EQ(leftovers(), before);
}

// Metafile -> Clipboard: whatever the file's kind, the clipboard gets MM_ANISOTROPIC and the
// display's size, and a metafile that plays the file's records.
TEST_F(MetafilePrintTest, AMetafileGoesOnTheClipboardWithTheDisplaysSize) {
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    write_file("PICTURE.CLP", clipboard_file(MM_ISOTROPIC, 5, 7, black_box(0, 0, 10, 10, true)));
    write_file("PLAIN.WMF", black_box(0, 0, 10, 10, true));
    for (const char* name : {"PICTURE.CLP", "PLAIN.WMF"}) {
        command(IDM_METAFILECLIP);
        open_in_dialog("Kestra - Metafile->Clipboard", name);
        EXPECT_FALSE(dialog());
        ASSERT_TRUE(OpenClipboard(0));
        HANDLE data = GetClipboardData(CF_METAFILEPICT);
        ASSERT_NE(data, 0) << name;
        METAFILEPICT picture = *static_cast<const METAFILEPICT*>(GlobalLock(data));
        GlobalUnlock(data);
        HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
        EXPECT_EQ(picture.xExt, GetDeviceCaps(display, HORZRES));
        EXPECT_EQ(picture.yExt, GetDeviceCaps(display, VERTRES));
        DeleteDC(display);
        HGLOBAL bits = GetMetaFileBits(CopyMetaFile(picture.hMF, nullptr));
        EXPECT_GT(GlobalSize(bits), 18u) << name;
        GlobalFree(bits);
        CloseClipboard();
    }
}

} // namespace
} // namespace w16::testing
