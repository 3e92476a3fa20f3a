/*
 * Tests loading BMP files into DIB blocks and saving them again. Files are built from a BmpLayout
 * or read from the host, written to the session's drive and passed to _LOADDIB in a task; the
 * loaded header, pixels and block size are then checked. Saves are checked through the bytes of
 * the file they leave. Damaged files, failed writes and failed allocations must leave no memory
 * block, lock or open file behind. The last two tests need the BMP Suite folder and are skipped
 * when it is absent.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bmp_builder.h"
#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/png_image.h"
#include "kernel/file_call_record.h"
#include "kernel/file_fault.h"
#include "kernel/file_table.h"
#include "platform/gdi/bmp_suite.h"
#include "quillmar_fixture.h"
#include "user/ui_automation.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;

class DibFiles : public QuillmarTest {
protected:
    // Loads `contents` as C:\IN.BMP in a task and hands the loaded block to `check`.
    void load(const std::string& contents,
              const std::function<void(const Quillmar&, HANDLE, BITMAPINFOHEADER*)>& check) {
        // A failed ASSERT leaves only this function, and the test that called it goes on.
        ASSERT_TRUE(automation.write_file("C:\\IN.BMP", contents).ok());
        in_task([&](const Quillmar& q) {
            HANDLE dib = q._LOADDIB(const_cast<LPSTR>("C:\\IN.BMP"));
            // `check` is also called for a refused file, with a null header, so it has to test the
            // handle before it reads through the header.
            auto* header = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
            check(q, dib, header);
            if (dib) {
                GlobalUnlock(dib);
                q._DESTROYDIB(dib);
            }
        });
        EXPECT_EQ(heap().live_count(), 0u);
    }

    FileCallRecord& record() { return automation.session().component<FileCallRecord>(); }
};

// Every kind of damage, and what the loader refuses by design, gives 0 with no message and
// nothing left behind.
TEST_F(DibFiles, RefusedFilesLoadAsZeroSilently) {
    struct Case {
        const char* what;
        BmpLayout layout;
    };
    // Starts from a 5 x 4 picture at 8 bits and applies one change, so the change is what gets the
    // file refused. Its rows are 8 bytes, 32 in all, which is why an image size of 10 is too short
    // and a file cut 10 bytes into the pixels is incomplete.
    auto with = [](auto change) {
        BmpLayout layout;
        layout.bits = 8;
        layout.width = 5;
        layout.height = 4;
        change(layout);
        return layout;
    };
    std::vector<Case> cases = {
        {"BA", with([](BmpLayout& s) { s.type = 0x4142; })},
        {"core header", with([](BmpLayout& s) { s.header_size = 12; })},
        {"64-byte header", with([](BmpLayout& s) { s.header_size = 64; })},
        {"108-byte header", with([](BmpLayout& s) { s.header_size = 108; })},
        {"16 bits", with([](BmpLayout& s) { s.bits = 16; })},
        {"32 bits", with([](BmpLayout& s) { s.bits = 32; })},
        {"2 bits", with([](BmpLayout& s) { s.bits = 2; })},
        {"300 colours", with([](BmpLayout& s) { s.clr_used = 300; })},
        {"17 colours at 4 bits", with([](BmpLayout& s) {
             // 4 bits can number 16 colours, so 17 is one too many.
             s.bits = 4;
             s.clr_used = 17;
         })},
        {"RLE8 at 4 bits", with([](BmpLayout& s) {
             // size_image is filled in, so the depth not matching the compression is what remains
             // to refuse.
             s.bits = 4;
             s.compression = 1;
             s.size_image = 8;
         })},
        {"RLE4 at 8 bits", with([](BmpLayout& s) {
             s.compression = 2;
             s.size_image = 8;
         })},
        {"bit fields", with([](BmpLayout& s) { s.compression = 3; })},
        {"width 0", with([](BmpLayout& s) { s.width = 0; })},
        {"height 0", with([](BmpLayout& s) { s.height = 0; })},
        {"negative width", with([](BmpLayout& s) { s.width = -5; })},
        {"top-down", with([](BmpLayout& s) { s.height = -4; })},
        {"huge", with([](BmpLayout& s) {
             // Width times height is close to 2 to the power 62, which a 32-bit size calculation
             // would wrap into something that looks possible.
             s.width = 0x7FFFFFFF;
             s.height = 0x7FFFFFFF;
         })},
        {"2 planes", with([](BmpLayout& s) { s.planes = 2; })},
        {"size image past the file", with([](BmpLayout& s) { s.size_image = 100000; })},
        {"size image short of its rows", with([](BmpLayout& s) { s.size_image = 10; })},
        {"offset past the end", with([](BmpLayout& s) { s.off_bits = 5000; })},
        {"ends in the pixels", with([](BmpLayout& s) { s.truncate = 14 + 40 + 1024 + 10; })},
    };
    // The last one is 53 bytes, one short of the file header and info header together (14 + 40).
    // The explicit length is needed because the first zero would end a plain C string.
    std::vector<std::string> shorts = {"", "BM", std::string("BM") + std::string(51, '\0')};
    for (size_t i = 0; i < cases.size() + shorts.size(); ++i) {
        std::string file = i < cases.size() ? bmp_file(cases[i].layout) : shorts[i - cases.size()];
        ASSERT_TRUE(automation.write_file("C:\\F" + std::to_string(i) + ".BMP", file).ok());
    }
    in_task([&](const Quillmar& q) {
        size_t blocks = heap().live_count();
        for (size_t i = 0; i < cases.size() + shorts.size(); ++i) {
            std::string name = "C:\\F" + std::to_string(i) + ".BMP";
            const char* what = i < cases.size() ? cases[i].what : "short file";
            EXPECT_EQ(q._LOADDIB(name.data()), 0) << what;
            // Compared after each file, so a leak is reported under the name of the file that
            // caused it.
            EXPECT_EQ(heap().live_count(), blocks) << what;
        }
    });
    // No "File Not Found!" or other box was shown: the task ran to its end without waiting.
    EXPECT_FALSE(user::automation::topmost_dialog(automation.session()));
    EXPECT_EQ(heap().live_count(), 0u);
    // A refusal part of the way through must still close the file.
    EXPECT_EQ(automation.session().component<FileTable>().open_count(), 0u);
}

TEST_F(DibFiles, LoadCompletesTheHeaderInMemory) {
    BmpLayout eight;
    eight.bits = 8;
    eight.width = 4;
    eight.height = 2;
    load(bmp_file(eight), [](const Quillmar&, HANDLE dib, BITMAPINFOHEADER* h) {
        ASSERT_NE(dib, 0);
        // A count of 0 would mean a full table; in memory the count is written out as 256, and the
        // image size as 4 x 2 = 8.
        EXPECT_EQ(h->biClrUsed, 256u);
        EXPECT_EQ(h->biSizeImage, 8u);
    });
    BmpLayout rgb; // 3 x 2 at 24 bits, biSizeImage 0
    load(bmp_file(rgb), [&](const Quillmar& q, HANDLE dib, BITMAPINFOHEADER* h) {
        ASSERT_NE(dib, 0);
        // Each row is 9 bytes padded to 12, so two rows take 24 and the block 40 + 24 = 64.
        EXPECT_EQ(h->biSizeImage, 24u);
        EXPECT_EQ(requested_size(dib), 64u);
        EXPECT_EQ(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)), reinterpret_cast<LPSTR>(h) + 40);
    });
}

// Pixels come from bfOffBits when it is set, else from directly after the colour table.
TEST_F(DibFiles, PixelsAreReadFromTheFileOffset) {
    BmpLayout layout;
    layout.bits = 8;
    layout.width = 4;
    layout.height = 2;
    layout.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    auto pixels_are = [](std::vector<uint8_t> want) {
        // Holds its own copy of the wanted bytes, because the returned function is used after
        // pixels_are has ended.
        return [want](const Quillmar& q, HANDLE dib, BITMAPINFOHEADER* h) {
            ASSERT_NE(dib, 0);
            auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)));
            EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), want);
        };
    };
    layout.off_bits = 0;
    load(bmp_file(layout), pixels_are(layout.pixels));
    // 1078 is where the colour table ends: 14 + 40 + 1024. The offset steps over the 16 bytes of
    // gap that follow.
    layout.off_bits = 1078 + 16;
    layout.gap = 16;
    load(bmp_file(layout), pixels_are(layout.pixels));
    layout.off_bits = 0; // the gap is read as pixels
    load(bmp_file(layout), pixels_are({0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST_F(DibFiles, LargePartsMoveInChunksOf32767) {
    BmpLayout layout; // 70000 pixel bytes
    layout.bits = 8;
    layout.width = 100;
    layout.height = 700;
    std::string file = bmp_file(layout);
    record().set_enabled(true);
    load(file, [](const Quillmar&, HANDLE dib, BITMAPINFOHEADER*) { EXPECT_NE(dib, 0); });
    // The two headers and the table are read whole; the pixels follow as 2 x 32767 + 4466 = 70000.
    EXPECT_EQ(record().counts(FileCall::Read),
              (std::vector<uint32_t>{14, 40, 1024, 32767, 32767, 4466}));
    record().clear();
    // One byte is missing from the last chunk, and that is enough to refuse the whole file.
    layout.truncate = static_cast<int64_t>(file.size()) - 1;
    load(bmp_file(layout),
         [](const Quillmar&, HANDLE dib, BITMAPINFOHEADER*) { EXPECT_EQ(dib, 0); });

    // Writes of 65534 and 65535 DIB bytes: RLE8 DIBs, whose pixel size is their own.
    for (uint32_t total : {65534u, 65535u}) {
        record().clear();
        in_task([&](const Quillmar& q) {
            // The sizes lie on either side of a chunk boundary: 65534 is exactly two chunks, with
            // no empty third write, and 65535 leaves one byte over. The 14-byte file header is a
            // write of its own, while the DIB's header and table travel with the pixels.
            HANDLE dib = GlobalAlloc(GHND, total);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            *h = {40, 10, 10, 1, 8, BI_RLE8, total - 40 - 1024, 0, 0, 0, 0};
            GlobalUnlock(dib);
            EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\OUT.BMP")), 0);
            GlobalFree(dib);
        });
        std::vector<uint32_t> want = {14, 32767, 32767};
        if (total == 65535)
            want.push_back(1);
        EXPECT_EQ(record().counts(FileCall::Write), want);
        EXPECT_EQ(automation.read_file("C:\\OUT.BMP")->size(), total + 14);
    }
}

// Puts the contents in the host's temporary folder for an outside program to read, in binary mode
// so that no byte is changed. The stream is a temporary closed at the end of its statement, so the
// file is written out before its path is returned; the caller removes it.
std::string host_file(const std::string& contents, const char* name) {
    fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
}

// A 10 x 10 4-bit DIB written, checked field by field, read back and given to another reader.
TEST_F(DibFiles, SaveWritesAFileThatReadsBack) {
    std::string saved_block;
    in_task([&](const Quillmar& q) {
        HANDLE dib = q._CREATEDIB(10, 10, 4);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
        for (int i = 0; i < 16; ++i)
            table[i] = {BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 8), 0};
        auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)));
        // 10 pixels at 4 bits take 5 bytes, padded to 8, so the 10 rows fill 80 bytes. The padding
        // gets values too, which shows that a save and a load keep it.
        for (int i = 0; i < 80; ++i)
            bits[i] = static_cast<uint8_t>(i * 37);
        GlobalUnlock(dib);
        EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\TEN.BMP")), 0);
        h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(h->biSizeImage, 80u); // the caller's DIB is completed too
        // Copied only after the save, since that fills in biSizeImage. The length is 40 + 64 + 80
        // = 184.
        saved_block.assign(reinterpret_cast<char*>(h), 184);
        GlobalUnlock(dib);

        HANDLE back = q._LOADDIB(const_cast<LPSTR>("C:\\TEN.BMP"));
        ASSERT_NE(back, 0);
        auto* b = static_cast<char*>(GlobalLock(back));
        std::string loaded(b, 184);
        GlobalUnlock(back);
        // The loader completes biClrUsed; every other byte is the saved DIB's.
        reinterpret_cast<BITMAPINFOHEADER*>(loaded.data())->biClrUsed = 0;
        EXPECT_EQ(loaded, saved_block);
        q._DESTROYDIB(back);
        q._DESTROYDIB(dib);
    });
    std::string file = *automation.read_file("C:\\TEN.BMP");
    ASSERT_EQ(file.size(), 198u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // 14 + 184 = 198 is the whole file, and the pixels start at 14 + 40 + 64 = 118.
    EXPECT_EQ(get32(file, 2), 198u);
    EXPECT_EQ(get32(file, 6), 0u);
    EXPECT_EQ(get32(file, 10), 118u);
    EXPECT_EQ(file.substr(14), saved_block);
    EXPECT_EQ(heap().live_count(), 0u);

    // Everything above has been checked by now, so a machine without the program skips only the
    // outside opinion.
    if (std::system("command -v identify-im6.q16 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "identify-im6.q16 is not installed: the file was not shown to it";
    std::string path = host_file(file, "quillmar_ten.bmp");
    // Error output joins the normal output, so a complaint from the program shows up in the
    // failure message.
    std::string command = "identify-im6.q16 -format '%w %h %z %k' " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    fs::remove(path);
    EXPECT_EQ(std::string(line).substr(0, 6), "10 10 ") << line;
}

// A top-down DIB (another program's clipboard picture) is saved as the bottom-up file every reader
// takes: its rows in the other order under a positive height.
TEST_F(DibFiles, ATopDownDibIsSavedBottomUp) {
    in_task([&](const Quillmar& q) {
        HANDLE dib = GlobalAlloc(GHND, 40 + 1024 + 8);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        *h = {40, 4, -2, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        // The height of -2 makes the first stored row the top one, so 1 to 4 is the top row and
        // must come second in the file.
        uint8_t* rows = reinterpret_cast<uint8_t*>(h) + 40 + 1024;
        const uint8_t top_first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        memcpy(rows, top_first, 8);
        GlobalUnlock(dib);
        EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\DOWN.BMP")), 0);
        HANDLE back = q._LOADDIB(const_cast<LPSTR>("C:\\DOWN.BMP"));
        EXPECT_NE(back, 0) << "the saved file loads again";
        q._DESTROYDIB(back);
        GlobalFree(dib);
        // A compressed picture has no top-down form: refused, and no file is left.
        dib = GlobalAlloc(GHND, 40 + 1024 + 8);
        h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        *h = {40, 4, -2, 1, 8, BI_RLE8, 8, 0, 0, 256, 0};
        GlobalUnlock(dib);
        EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\RLE.BMP")), 4);
        GlobalFree(dib);
    });
    std::string file = *automation.read_file("C:\\DOWN.BMP");
    ASSERT_EQ(file.size(), 14u + 40 + 1024 + 8);
    EXPECT_EQ(get32(file, 2), 1086u);
    EXPECT_EQ(get32(file, 10), 1078u);
    // The info header starts at 14 and keeps its height 8 bytes in and its image size 20 bytes in.
    // The height is now 2, not -2.
    EXPECT_EQ(get32(file, 14 + 8), 2u);  // the height
    EXPECT_EQ(get32(file, 14 + 20), 8u); // the pixels' size
    EXPECT_EQ(file.substr(1078), std::string("\x05\x06\x07\x08\x01\x02\x03\x04", 8));
    EXPECT_FALSE(automation.read_file("C:\\RLE.BMP"));
    EXPECT_EQ(heap().live_count(), 0u);
}

TEST_F(DibFiles, SaveRefusalsAndFailures) {
    ASSERT_TRUE(automation.write_file("C:\\KEEP.BMP", "kept").ok());
    in_task([&](const Quillmar& q) {
        // With no DIB the answer is 20, and the file already there is not touched, as the check on
        // its text below shows.
        EXPECT_EQ(q._SAVEDIB(0, const_cast<LPSTR>("C:\\KEEP.BMP")), 20);

        // A core-header DIB: 12 bytes, two 3-byte colours and one 4-byte row. Its save answers 0,
        // but the file it makes is empty.
        HANDLE core = GlobalAlloc(GHND, 12 + 6 + 4);
        auto* c = static_cast<BITMAPCOREHEADER*>(GlobalLock(core));
        *c = {12, 1, 1, 1, 1};
        GlobalUnlock(core);
        EXPECT_EQ(q._SAVEDIB(core, const_cast<LPSTR>("C:\\CORE.BMP")), 0);
        GlobalFree(core);

        // A header that claims more pixels than its block holds.
        HANDLE dib = q._CREATEDIB(4, 4, 8);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        // Rows are 4 bytes, so the header now claims 16000 bytes of pixels where the block was
        // made for 16.
        h->biHeight = 4000;
        GlobalUnlock(dib);
        EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\BIG.BMP")), 4);
        h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        // Put right again so that the failures that follow come from the file and not the header.
        h->biHeight = 4;
        GlobalUnlock(dib);

        EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\NODIR\\X.BMP")), 4);
        // The file would be 14 + 40 + 1024 + 16 = 1094 bytes, so the fault strikes before the
        // picture is complete.
        automation.session().component<FileFaults>().fail_writes_after(100);
        EXPECT_EQ(q._SAVEDIB(dib, const_cast<LPSTR>("C:\\CUT.BMP")), 4);
        automation.session().component<FileFaults>().clear();
        EXPECT_EQ(heap().locked_count(), 0u);
        EXPECT_EQ(automation.session().component<FileTable>().open_count(), 0u);
        q._DESTROYDIB(dib);
    });
    EXPECT_EQ(*automation.read_file("C:\\KEEP.BMP"), "kept");
    EXPECT_EQ(*automation.read_file("C:\\CORE.BMP"), "");
    // A save that could not be completed leaves no file that would pass for the picture.
    EXPECT_FALSE(automation.read_file("C:\\BIG.BMP"));
    EXPECT_FALSE(automation.read_file("C:\\CUT.BMP"));
    EXPECT_EQ(automation.session().component<FileTable>().open_count(), 0u);
    EXPECT_EQ(heap().live_count(), 0u);
}

TEST_F(DibFiles, AMissingFileShowsFileNotFoundOnce) {
    // Starts as 1 so that the 0 checked later must have come from the call.
    HANDLE result = 1;
    // The message box holds the task until it is answered, so the task is only started here;
    // pressing OK and calling finish lets it run to its end.
    start_task([&](const Quillmar& q) { result = q._LOADDIB(const_cast<LPSTR>("C:\\NONE.BMP")); });
    auto box = user::automation::topmost_dialog(automation.session());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->message_box);
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->static_texts, std::vector<std::string>{"File Not Found!"});
    EXPECT_EQ(box->message_box_style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    ASSERT_TRUE(user::automation::press_button(automation.session(), "OK").ok());
    finish();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(user::automation::topmost_dialog(automation.session()));
}

// Each allocation of a load failing in turn: 0 and nothing left, or the whole picture.
TEST_F(DibFiles, LoadUnderAllocationFaults) {
    BmpLayout layout;
    layout.bits = 8;
    layout.width = 40;
    layout.height = 30;
    ASSERT_TRUE(automation.write_file("C:\\IN.BMP", bmp_file(layout)).ok());
    in_task([&](const Quillmar& q) {
        size_t base = heap().live_count();
        int failed = 0;
        for (uint32_t n = 1; n <= 4; ++n) {
            heap().fail_nth_allocation(n);
            HANDLE dib = q._LOADDIB(const_cast<LPSTR>("C:\\IN.BMP"));
            // Turned off before the result is freed or checked, so the fault touches the load
            // alone.
            heap().fail_nth_allocation(0);
            if (dib) {
                EXPECT_EQ(requested_size(dib), 40u + 1024 + 1200) << n;
                q._DESTROYDIB(dib);
            } else {
                ++failed;
            }
            EXPECT_EQ(heap().live_count(), base) << n;
            EXPECT_EQ(heap().locked_count(), 0u) << n;
        }
        // The other two rounds have no allocation left to fail and give the full 40 + 1024 + 1200
        // = 2264 bytes. A change in how often the loader allocates can change this count.
        EXPECT_EQ(failed, 2); // the first block and its resize
    });
}

// The loader fuzz target's seeds load, and every file of the malformed folder (each a fault a
// reader could make) is refused; nothing is left behind either way.
TEST_F(DibFiles, TheFuzzSeedsLoadAndTheMalformedFilesAreRefused) {
    struct Folder {
        fs::path path;
        bool loads;
    } folders[] = {{fs::path(W16_SOURCE_DIR) / "fuzz" / "seeds" / "dibfile", true},
                   {fs::path(W16_SOURCE_DIR) / "tests" / "quillmar" / "malformed", false}};
    for (const Folder& folder : folders) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder.path))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        // An empty folder would pass without having tested anything.
        ASSERT_FALSE(files.empty()) << folder.path;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string());
            std::ifstream in(file, std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            ASSERT_TRUE(automation.write_file("C:\\IN.BMP", bytes).ok());
            in_task([&](const Quillmar& q) {
                size_t base = heap().live_count();
                HANDLE dib = q._LOADDIB(const_cast<LPSTR>("C:\\IN.BMP"));
                EXPECT_EQ(dib != 0, folder.loads);
                if (dib) {
                    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
                    size_t rows = static_cast<size_t>(h->biHeight);
                    size_t row = ((static_cast<size_t>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
                    // GlobalSize may be larger than what was asked for, so this is a lower bound:
                    // a reader going by the header stays within the block.
                    EXPECT_GE(GlobalSize(dib), 40 + h->biClrUsed * 4 + row * rows);
                    GlobalUnlock(dib);
                    q._DESTROYDIB(dib);
                }
                EXPECT_EQ(heap().live_count(), base);
                EXPECT_EQ(heap().locked_count(), 0u);
            });
        }
    }
}

const fs::path& kSuite = test::kBmpSuite;

std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of the suite goes through the loader under the sanitizers; core headers give 0.
TEST_F(DibFiles, EveryBmpSuiteFileLoadsOrIsRefused) {
    if (!fs::exists(kSuite / "g" / "pal1.bmp"))
        GTEST_SKIP() << "the BMP Suite folder is not beside the clone: "
                     << kSuite.lexically_normal().string();
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSuite))
        if (entry.path().extension() == ".bmp")
            files.push_back({fs::relative(entry.path(), kSuite).string(), read_host(entry.path())});
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 50u);
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_TRUE(
            automation.write_file("C:\\S" + std::to_string(i) + ".BMP", files[i].second).ok());
    size_t loaded = 0;
    in_task([&](const Quillmar& q) {
        for (size_t i = 0; i < files.size(); ++i) {
            std::string name = "C:\\S" + std::to_string(i) + ".BMP";
            HANDLE dib = q._LOADDIB(name.data());
            const std::string& bytes = files[i].second;
            // The info header's size is at byte 14, so 18 bytes are needed to read it. 12 marks a
            // core header.
            bool core = bytes.size() >= 18 && get32(bytes, 14) == 12;
            if (core) {
                EXPECT_EQ(dib, 0) << files[i].first;
            }
            if (dib) {
                ++loaded;
                auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
                EXPECT_EQ(h->biSize, 40u);
                EXPECT_GE(requested_size(dib),
                          40u + q._PALETTESIZE(reinterpret_cast<LPSTR>(h)) + h->biSizeImage);
                GlobalUnlock(dib);
                // What loads is drawn too, as the main program would: a damaged RLE stream
                // inside a sound header must stay within its block.
                DeleteObject(q._DIBTOBITMAP(dib, 0));
                HDC screen = GetDC(0);
                // The source has the size of the first target and so is copied; it differs from
                // the second and so is stretched. It is 64 x 48 whatever the picture's own size,
                // so it may reach beyond the picture.
                RECT dst{0, 0, 64, 48}, src{0, 0, 64, 48}, stretched{0, 0, 32, 96};
                q._PAINTDIB(screen, &dst, dib, &src, 0);
                q._PAINTDIB(screen, &stretched, dib, &src, 0);
                ReleaseDC(0, screen);
                q._DESTROYDIB(dib);
            }
        }
    });
    // A loader that refused everything would pass the checks above, so a fair number has to load.
    EXPECT_GT(loaded, 20u);
    EXPECT_EQ(heap().live_count(), 0u);
}

// The files a Windows 3.1 reader handles (but the core-header one, which the library's reader
// refuses) load, and painted onto a 24-bit surface first filled with colour 0 of their table they
// match the suite's reference renderings pixel for pixel.
TEST_F(DibFiles, HandledBmpSuiteFilesMatchTheirReferences) {
    if (!fs::exists(kSuite / "g" / "pal1.bmp"))
        GTEST_SKIP() << "the BMP Suite folder is not beside the clone: "
                     << kSuite.lexically_normal().string();
    std::vector<std::pair<std::string, std::string>> handled;
    for (const auto& file : test::kHandledBmps)
        if (file.first != test::kCoreHeaderBmp)
            handled.push_back(file);
    for (size_t i = 0; i < handled.size(); ++i)
        ASSERT_TRUE(automation
                        .write_file("C:\\H" + std::to_string(i) + ".BMP",
                                    read_host(kSuite / handled[i].first))
                        .ok());
    size_t compared = 0;
    in_task([&](const Quillmar& q) {
        Session& session = automation.session();
        // A copy of the screen's capabilities with 24-bit pixels, so that painted colours are kept
        // exactly and not matched to the screen's palette.
        gdi::DeviceCaps caps = session.component<gdi::Display>().caps();
        caps.format = gdi::PixelFormat::Rgb24;
        for (size_t i = 0; i < handled.size(); ++i) {
            SCOPED_TRACE(handled[i].first);
            Result<gdi::RgbImage> want = gdi::read_png(kSuite / "html" / handled[i].second);
            ASSERT_TRUE(want.ok());
            std::string name = "C:\\H" + std::to_string(i) + ".BMP";
            HANDLE dib = q._LOADDIB(name.data());
            ASSERT_NE(dib, 0);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            ASSERT_EQ(h->biWidth, want->width);
            ASSERT_EQ(h->biHeight, want->height);
            auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
            // Pixels that a run-length stream skips show the ground, which is why its colour
            // matters to the comparison. With no table the first entry would be pixel data, so
            // black is used.
            uint32_t colour0 =
                h->biClrUsed ? (table[0].rgbRed << 16 | table[0].rgbGreen << 8 | table[0].rgbBlue)
                             : 0;
            GlobalUnlock(dib);

            // Built directly because CreateCompatibleDC would follow the screen's format.
            HDC dc = gdi::add_device_context(
                session,
                std::make_unique<gdi::DeviceContext>(session, gdi::DcKind::Memory, caps, nullptr));
            HBITMAP target = gdi::add_gdi_object(
                session, std::make_unique<gdi::BitmapObject>(want->width, want->height,
                                                             gdi::PixelFormat::Rgb24));
            HGDIOBJ old = SelectObject(dc, target);
            gdi::Surface& surface = gdi::find_device_context(session, dc)->bitmap()->surface();
            surface.fill(colour0);
            // The fields are 16 bits wide, hence the casts. The one rectangle serves as source and
            // target, so the paint is a plain copy with no scaling.
            RECT rect{0, 0, static_cast<short>(want->width), static_cast<short>(want->height)};
            EXPECT_TRUE(q._PAINTDIB(dc, &rect, dib, &rect, 0));
            int wrong = 0;
            for (int y = 0; y < want->height; ++y)
                for (int x = 0; x < want->width; ++x) {
                    gdi::Rgb p = want->pixel(x, y);
                    uint32_t rgb = (uint32_t(p.r) << 16) | (p.g << 8) | p.b;
                    // The first three mismatches are reported by position and the rest only
                    // counted. The count rises only for pixels that differ, because && stops
                    // before it otherwise.
                    if (surface.get(x, y) != rgb && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
            ++compared;
            // The device bitmap the library makes of it has the picture's size.
            HBITMAP bitmap = q._DIBTOBITMAP(dib, 0);
            BITMAP bm{};
            EXPECT_TRUE(GetObject(bitmap, sizeof bm, &bm));
            EXPECT_EQ(bm.bmWidth, want->width);
            DeleteObject(bitmap);
            SelectObject(dc, old);
            DeleteObject(target);
            DeleteDC(dc);
            q._DESTROYDIB(dib);
        }
    });
    // An ASSERT inside the task ends the loop early; this makes sure that no picture was left out.
    EXPECT_EQ(compared, handled.size());
    EXPECT_EQ(heap().live_count(), 0u);
}

} // namespace
} // namespace w16::testing
