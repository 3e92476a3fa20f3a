/*
 * Tests how DIB blocks are made and how their headers are read. The first test checks the size of
 * each new block against its header, colour table and padded rows; the second writes headers into
 * a plain buffer and asks the queries about them, so no memory handles are involved there. Between
 * them they pin down which depths are changed on creation and how a header's first value decides
 * the layout in which the rest is read.
 */
#include "quillmar_fixture.h"

#include <vector>

namespace w16::testing {
namespace {

class DibModel : public QuillmarTest {};

TEST_F(DibModel, CreateDibSizesAndBitCounts) {
    // The bytes are header, table and rows: 3 x 2 at 24 bits has no table and rows of 9 bytes
    // padded to 12. Depths that are not made as asked become 1 (from 0), 4 (from 2, 3 and 32) or
    // 24 (from 16).
    struct Case {
        DWORD width, height;
        WORD bits_asked, bits_made;
        uint32_t bytes;
    } cases[] = {
        {1, 1, 1, 1, 40 + 8 + 4}, {3, 2, 24, 24, 40 + 0 + 12 * 2},
        {1, 1, 0, 1, 52},         {1, 1, 2, 4, 40 + 64 + 4},
        {1, 1, 3, 4, 108},        {1, 1, 16, 24, 44},
        {1, 1, 32, 4, 108},       {10, 10, 8, 8, 40 + 1024 + 12 * 10},
    };
    in_task([&](const Quillmar& q) {
        for (const Case& c : cases) {
            HANDLE dib = q._CREATEDIB(c.width, c.height, c.bits_asked);
            ASSERT_NE(dib, 0);
            EXPECT_EQ(requested_size(dib), c.bytes)
                << c.width << "x" << c.height << "x" << c.bits_asked;
            auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            EXPECT_EQ(header->biSize, 40u);
            EXPECT_EQ(header->biBitCount, c.bits_made);
            EXPECT_EQ(header->biWidth, (LONG)c.width);
            EXPECT_EQ(header->biPlanes, 1);
            EXPECT_EQ(header->biClrUsed, 0u);
            GlobalUnlock(dib);
            EXPECT_EQ(q._DESTROYDIB(dib), 0);
        }
        EXPECT_EQ(q._DESTROYDIB(0), 0);
        // A size beyond 32 bits would wrap into a block smaller than its header says.
        EXPECT_EQ(q._CREATEDIB(0x10000, 0x10000, 24), 0);
    });
    EXPECT_EQ(heap().live_count(), 0u);
}

// Headers built in place, read by the five queries.
TEST_F(DibModel, QueriesReadWindowsAndCoreHeaders) {
    in_task([&](const Quillmar& q) {
        std::vector<BYTE> buffer(2048, 0);
        auto* win = reinterpret_cast<BITMAPINFOHEADER*>(buffer.data());
        win->biSize = 40;
        win->biWidth = -5;
        win->biHeight = 7;
        win->biBitCount = 8;
        win->biClrUsed = 20;
        LPSTR p = reinterpret_cast<LPSTR>(buffer.data());
        // biClrUsed overrides the depth when it is not 0: 20 colours of 4 bytes put the pixels at
        // 40 + 80 = 120.
        EXPECT_EQ(q._DIBNUMCOLORS(p), 20);
        EXPECT_EQ(q._PALETTESIZE(p), 80);
        EXPECT_EQ(q._FINDDIBBITS(p), p + 120);
        EXPECT_EQ((LONG)q._DIBWIDTH(p), -5);
        win->biClrUsed = 0;
        EXPECT_EQ(q._DIBNUMCOLORS(p), 256);
        EXPECT_EQ(q._PALETTESIZE(p), 1024);
        win->biBitCount = 24;
        EXPECT_EQ(q._DIBNUMCOLORS(p), 0);
        EXPECT_EQ(q._FINDDIBBITS(p), p + 40);
        win->biClrUsed = 3; // a 24-bit DIB with a colour table
        EXPECT_EQ(q._DIBNUMCOLORS(p), 3);
        for (WORD bits : {0, 2, 16, 32}) {
            win->biClrUsed = 0;
            win->biBitCount = bits;
            EXPECT_EQ(q._DIBNUMCOLORS(p), 0) << bits;
        }

        std::fill(buffer.begin(), buffer.end(), 0);
        auto* core = reinterpret_cast<BITMAPCOREHEADER*>(buffer.data());
        core->bcSize = 12;
        core->bcWidth = 40000;
        core->bcHeight = 3;
        core->bcBitCount = 4;
        // A core header is 12 bytes with 3-byte colours, so 16 colours take 48 bytes and the
        // pixels start at 60.
        EXPECT_EQ(q._DIBNUMCOLORS(p), 16);
        EXPECT_EQ(q._PALETTESIZE(p), 48);
        EXPECT_EQ(q._FINDDIBBITS(p), p + 60);
        // The 16-bit width is read as signed: 40000 - 65536 = -25536.
        EXPECT_EQ((LONG)q._DIBWIDTH(p), -25536);
        EXPECT_EQ(q._DIBHEIGHT(p), 3u);

        // Any first value but 40 is a core header: a 108-byte header's width is bytes 4-5.
        std::fill(buffer.begin(), buffer.end(), 0);
        DWORD size = 108;
        memcpy(buffer.data(), &size, 4);
        buffer[4] = 0x34;
        // Stored low byte first, the two bytes read as 0x8234, which as a signed value is -32204.
        buffer[5] = 0x82;
        EXPECT_EQ((LONG)q._DIBWIDTH(p), (LONG)(short)0x8234);
    });
}

} // namespace
} // namespace w16::testing
