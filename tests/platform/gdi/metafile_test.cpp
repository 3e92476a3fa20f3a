// Metafile handles and their bytes: SetMetaFileBits and GetMetaFileBits, files written by
// CopyMetaFile and read by GetMetaFile, DeleteMetaFile, and the clipboard's hold on them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/metafile_fixture.h"
#include "windows.h"

namespace w16::gdi::testing {
namespace {

// Parameter words follow GDI's record order, which for a rectangle is reversed: {30, 40, 10, 20}
// is bottom, right, top, left, so it stands for Rectangle(20, 10, 40, 30). The colour goes low
// word first, so 0x00FF, 0x0000 is RGB(255, 0, 0).
const std::vector<uint8_t> kSample = metafile_bytes({
    {META_SETBKMODE, {1}},
    {META_RECTANGLE, {30, 40, 10, 20}},
    {META_SETTEXTCOLOR, {0x00FF, 0x0000}},
});

// Returns the block unlocked and owned by the caller, until SetMetaFileBits accepts it and the
// metafile takes it over.
HGLOBAL block_of(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The caller passes the count because a global block may be larger than the size asked for. The
// block is left unlocked and still has to be freed.
std::vector<uint8_t> bytes_of_block(HGLOBAL block, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> out(p, p + count);
    GlobalUnlock(block);
    return out;
}

using MetaFileBitsTest = MetaFileTest;

TEST_F(MetaFileBitsTest, SetAndGetBitsHandTheSameBlockAndBytesBack) {
    HGLOBAL block = block_of(kSample);
    // The reader of placeable files unlocks its block only after handing it over.
    ASSERT_NE(GlobalLock(block), nullptr);
    HMETAFILE hmf = SetMetaFileBits(block);
    ASSERT_NE(hmf, 0);
    // Zero means the lock count is back to none: the one lock taken above was the last, so
    // SetMetaFileBits left no lock of its own behind.
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(session.handles().count(HandleKind::MetaFile), 1u);
    // One block backs one metafile.
    EXPECT_EQ(SetMetaFileBits(block), 0);

    // A memory metafile gives back the very block it was made from, not a copy. The handle ends
    // with this call, so the later DeleteMetaFile fails and the block is the test's to free.
    EXPECT_EQ(GetMetaFileBits(hmf), block);
    EXPECT_EQ(session.handles().count(HandleKind::MetaFile), 0u);
    EXPECT_EQ(DeleteMetaFile(hmf), FALSE);
    EXPECT_EQ(bytes_of_block(block, kSample.size()), kSample);
    GlobalFree(block);
}

TEST_F(MetaFileBitsTest, BlocksThatHoldNoMetafileHeaderAreRefused) {
    std::vector<uint8_t> placeable(40, 0);
    write_dword(placeable.data(), kPlaceableKey);
    std::vector<uint8_t> wrong_type = kSample;
    // Type 3 is neither MEMORYMETAFILE nor DISKMETAFILE.
    write_word(wrong_type.data(), 3);
    std::vector<uint8_t> wrong_header_size = kSample;
    // The word at byte 2 is the header's own size in words, 9 in a metafile header.
    write_word(wrong_header_size.data() + 2, 12);
    for (const std::vector<uint8_t>& bytes : {placeable, wrong_type, wrong_header_size}) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        EXPECT_EQ(SetMetaFileBits(block), 0);
        // A refused block still belongs to the caller, so it is freed here.
        GlobalFree(block);
    }
    EXPECT_EQ(SetMetaFileBits(0), 0);
    EXPECT_EQ(GetMetaFileBits(0), 0);
}

TEST_F(MetaFileBitsTest, CopyToFileWritesHeaderAndRecordsAndReadsBack) {
    HMETAFILE memory = SetMetaFileBits(block_of(kSample));
    HMETAFILE disk = CopyMetaFile(memory, "C:\\PIC.WMF");
    ASSERT_NE(disk, 0);
    std::vector<uint8_t> expected = kSample;
    // The file differs from the memory bytes in the type word alone; size, object count and
    // records stay the same.
    write_word(expected.data(), DISKMETAFILE);
    EXPECT_EQ(contents("PIC.WMF"), expected);

    HMETAFILE read = GetMetaFile("C:\\PIC.WMF");
    ASSERT_NE(read, 0);
    // This uses up the handle from GetMetaFile, which is why just disk and memory are deleted at
    // the end.
    HGLOBAL bits = GetMetaFileBits(read);
    ASSERT_NE(bits, 0);
    EXPECT_EQ(bytes_of_block(bits, expected.size()), expected);
    GlobalFree(bits);

    // A copy in memory of a disk metafile is a memory metafile of the same records.
    HMETAFILE copy = CopyMetaFile(disk, nullptr);
    ASSERT_NE(copy, 0);
    HGLOBAL copy_bits = GetMetaFileBits(copy);
    EXPECT_EQ(bytes_of_block(copy_bits, kSample.size()), kSample);
    GlobalFree(copy_bits);

    EXPECT_EQ(DeleteMetaFile(disk), TRUE);
    EXPECT_EQ(DeleteMetaFile(memory), TRUE);
    EXPECT_EQ(CopyMetaFile(memory, nullptr), 0);
}

TEST_F(MetaFileBitsTest, GetMetaFileRefusesWhatIsNoPlainMetafile) {
    std::vector<uint8_t> placeable(22, 0);
    // A complete metafile follows the 22 bytes of placeable header, so the refusal comes from what
    // stands at the start of the file, not from a lack of valid records.
    write_dword(placeable.data(), kPlaceableKey);
    placeable.insert(placeable.end(), kSample.begin(), kSample.end());
    put("PLACE.WMF", placeable);
    // Ten bytes end inside the 18-byte header.
    put("SHORT.WMF", std::vector<uint8_t>(kSample.begin(), kSample.begin() + 10));
    put("EMPTY.WMF", {});
    EXPECT_EQ(GetMetaFile("C:\\PLACE.WMF"), 0);
    EXPECT_EQ(GetMetaFile("C:\\SHORT.WMF"), 0);
    EXPECT_EQ(GetMetaFile("C:\\EMPTY.WMF"), 0);
    EXPECT_EQ(GetMetaFile("C:\\MISSING.WMF"), 0);
    EXPECT_EQ(GetMetaFile(nullptr), 0);
}

TEST_F(MetaFileBitsTest, CopyToAFileThatCannotBeMadeFailsAndLeavesNothing) {
    HMETAFILE memory = SetMetaFileBits(block_of(kSample));
    EXPECT_EQ(CopyMetaFile(memory, "C:\\NO\\SUCH\\PIC.WMF"), 0);
    EXPECT_FALSE(std::filesystem::exists(host("NO")));
    DeleteMetaFile(memory);
}

TEST_F(MetaFileBitsTest, EmptyClipboardFreesAPicturesMetafile) {
    HMETAFILE hmf = SetMetaFileBits(block_of(kSample));
    HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(pict));
    mfp->mm = MM_ANISOTROPIC;
    mfp->hMF = hmf;
    GlobalUnlock(pict);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // Success hands the block to the clipboard, and the metafile named in it goes along. From here
    // the test frees neither; the second EmptyClipboard has to release both.
    EXPECT_NE(SetClipboardData(CF_METAFILEPICT, pict), 0);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(session.handles().count(HandleKind::MetaFile), 0u);
}

} // namespace
} // namespace w16::gdi::testing
