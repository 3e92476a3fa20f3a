// Recording contexts: the header and records CloseMetaFile makes, the object table, disk
// metafiles, and what a metafile context answers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/metafile_fixture.h"
#include "windows.h"

namespace w16::gdi::testing {
namespace {

std::vector<uint8_t> bits_of(HMETAFILE hmf) {
    HGLOBAL block = GetMetaFileBits(hmf);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> out(p, p + 2 * size_t{read_dword(p + 6)});
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

using RecordMetaFileTest = MetaFileTest;

TEST_F(RecordMetaFileTest, HeaderAndRecordsHaveTheWin16Layout) {
    HDC hdc = CreateMetaFile(nullptr);
    ASSERT_NE(hdc, 0);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HGDIOBJ old_pen = SelectObject(hdc, pen);
    EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
    SelectObject(hdc, brush);
    Rectangle(hdc, 1, 2, 300, -4);
    const POINT pts[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    Polygon(hdc, pts, 5);
    SelectObject(hdc, old_pen);
    DeleteObject(pen); // its slot is free again: the next object takes it
    HPEN second = CreatePen(PS_DOT, 1, 0);
    SelectObject(hdc, second);
    HMETAFILE hmf = CloseMetaFile(hdc);
    ASSERT_NE(hmf, 0);
    EXPECT_EQ(session.handles().count(HandleKind::DeviceContext), 0u);
    DeleteObject(second);
    DeleteObject(brush);

    std::vector<uint8_t> bytes = bits_of(hmf);
    // pen 8, select 4, brush 7, select 4, rectangle 7, polygon 14, black pen 8, select 4,
    // delete 4, dotted pen 8, select 4, end 3.
    const uint32_t records = 8 + 4 + 7 + 4 + 7 + 14 + 8 + 4 + 4 + 8 + 4 + 3;
    ASSERT_EQ(bytes.size(), 2 * (9 + records));
    std::optional<MetaHeader> header = MetaHeader::read(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type, MEMORYMETAFILE);
    EXPECT_EQ(header->version, 0x300);
    EXPECT_EQ(header->size_words, 9 + records);
    EXPECT_EQ(header->max_record, 14u);
    EXPECT_EQ(header->objects, 3); // the two pens and the brush; the dotted pen reused slot 0

    auto words_at = [&](size_t word) { return read_word(bytes.data() + 2 * word); };
    size_t at = 9;
    // CreatePenIndirect: size 8, LOGPEN style, width x, width y, colour low, colour high.
    EXPECT_EQ(read_dword(bytes.data() + 2 * at), 8u);
    EXPECT_EQ(words_at(at + 2), META_CREATEPENINDIRECT);
    EXPECT_EQ(words_at(at + 3), PS_SOLID);
    EXPECT_EQ(words_at(at + 4), 3);
    EXPECT_EQ(words_at(at + 6), 0x0201);
    EXPECT_EQ(words_at(at + 7), 0x0003);
    at += 8;
    EXPECT_EQ(words_at(at + 2), META_SELECTOBJECT);
    EXPECT_EQ(words_at(at + 3), 0);
    at += 4 + 7 + 4;
    // Rectangle: the arguments in reverse order.
    EXPECT_EQ(words_at(at + 2), META_RECTANGLE);
    EXPECT_EQ(static_cast<int16_t>(words_at(at + 3)), -4);
    EXPECT_EQ(words_at(at + 4), 300);
    EXPECT_EQ(words_at(at + 5), 2);
    EXPECT_EQ(words_at(at + 6), 1);
    at += 7;
    EXPECT_EQ(words_at(at + 2), META_POLYGON);
    EXPECT_EQ(words_at(at + 3), 5);
    EXPECT_EQ(words_at(at + 4 + 9), 10);
    at += 14 + 8 + 4;
    EXPECT_EQ(words_at(at + 2), META_DELETEOBJECT);
    EXPECT_EQ(words_at(at + 3), 0);
    at += 4;
    EXPECT_EQ(words_at(at + 2), META_CREATEPENINDIRECT);
    at += 8;
    EXPECT_EQ(words_at(at + 2), META_SELECTOBJECT);
    EXPECT_EQ(words_at(at + 3), 0);
    at += 4;
    EXPECT_EQ(read_dword(bytes.data() + 2 * at), 3u);
    EXPECT_EQ(words_at(at + 2), META_EOF);
}

TEST_F(RecordMetaFileTest, AMetafileContextAnswersOnlyItsTechnologyAndDrawsNothing) {
    HDC hdc = CreateMetaFile(nullptr);
    for (short index = 0; index < 112; index += 2)
        EXPECT_EQ(GetDeviceCaps(hdc, index), index == TECHNOLOGY ? DT_METAFILE : 0) << index;
    // What a metafile cannot hold is refused, not recorded.
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_EQ(SelectObject(hdc, bitmap), 0);
    DeleteObject(bitmap);
    HMETAFILE hmf = CloseMetaFile(hdc);
    std::vector<uint8_t> bytes = bits_of(hmf);
    EXPECT_EQ(bytes.size(), 2u * (9 + 3));

    EXPECT_EQ(CloseMetaFile(hdc), 0);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(CloseMetaFile(screen), 0);
    DeleteDC(screen);
}

TEST_F(RecordMetaFileTest, ADiskMetafileIsWrittenWhenClosed) {
    HDC hdc = CreateMetaFile("C:\\REC.WMF");
    ASSERT_NE(hdc, 0);
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, 100, 50);
    Ellipse(hdc, 0, 0, 100, 50);
    EXPECT_FALSE(std::filesystem::exists(host("REC.WMF")));
    HMETAFILE hmf = CloseMetaFile(hdc);
    ASSERT_NE(hmf, 0);
    std::vector<uint8_t> file = contents("REC.WMF");
    ASSERT_EQ(file.size(), 2u * (9 + 4 + 5 + 7 + 3));
    EXPECT_EQ(read_word(file.data()), DISKMETAFILE);
    EXPECT_EQ(read_dword(file.data() + 6), file.size() / 2);
    // GetMetaFileBits of a disk metafile gives its bytes in a new block; the handle goes.
    EXPECT_EQ(bits_of(hmf), file);

    // A file that cannot be made fails the close, which still ends the recording context.
    HDC lost = CreateMetaFile("C:\\NO\\SUCH\\REC.WMF");
    ASSERT_NE(lost, 0);
    Rectangle(lost, 0, 0, 5, 5);
    EXPECT_EQ(CloseMetaFile(lost), 0);
    EXPECT_FALSE(std::filesystem::exists(host("NO")));
}

// SelectPalette and RealizePalette are recorded; the context holds no palette, so the program
// deletes it while recording and the deletion is recorded too.
TEST_F(RecordMetaFileTest, PalettesAreRecordedAndFreeToDelete) {
    HDC hdc = CreateMetaFile(nullptr);
    alignas(LOGPALETTE) uint8_t logical[sizeof(LOGPALETTE) + sizeof(PALETTEENTRY)] = {};
    auto* lp = reinterpret_cast<LOGPALETTE*>(logical);
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {40, 50, 60, PC_NOCOLLAPSE};
    HPALETTE palette = CreatePalette(lp);
    EXPECT_EQ(SelectPalette(hdc, palette, FALSE), GetStockObject(DEFAULT_PALETTE));
    RealizePalette(hdc);
    EXPECT_EQ(SelectPalette(hdc, palette, FALSE), palette); // already in the table: no new slot
    EXPECT_EQ(DeleteObject(palette), TRUE);
    std::vector<uint8_t> bytes = bits_of(CloseMetaFile(hdc));

    // create 3 + 6, select 4, realize 3, select 4, delete 4, end 3.
    ASSERT_EQ(bytes.size(), 2u * (9 + 9 + 4 + 3 + 4 + 4 + 3));
    EXPECT_EQ(MetaHeader::read(bytes)->objects, 1);
    auto word = [&](size_t at) { return read_word(bytes.data() + 2 * at); };
    const std::vector<uint16_t> expected = {
        META_CREATEPALETTE, 0x300, 2, 0x140A, 0x001E, 0x3228, 0x043C};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(word(9 + 2 + i), expected[i]) << i;
    EXPECT_EQ(word(18 + 2), META_SELECTPALETTE);
    EXPECT_EQ(word(22 + 2), META_REALIZEPALETTE);
    EXPECT_EQ(word(25 + 2), META_SELECTPALETTE);
    EXPECT_EQ(word(29 + 2), META_DELETEOBJECT);
    EXPECT_EQ(word(29 + 3), 0);
}

} // namespace
} // namespace w16::gdi::testing
