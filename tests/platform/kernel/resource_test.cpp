/*
 * Tests of finding, loading and freeing a module's resources, run on a fixture library that is
 * copied to a temporary drive C: and loaded for each test. The helper find reaches the module's
 * bytes directly, while FindResource, LoadResource and LockResource lead through handles to a copy
 * in the global heap, which is compared with those bytes. Two more tests read strings and version
 * data out of their own formats. Counts of heap blocks, handles and mapped copies show whether
 * anything stays behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/global_heap.h"
#include "kernel/resource.h"
#include "kernel/resource_version.h"
#include "kernel/session.h"
#include "platform/kernel/module_fixture.h"
#include "windows.h"
#include "w16/resource_formats.h"

namespace w16 {
namespace {

using testing::SessionFolder;

// The member order matters: the session is built on the folder and is gone before the folder is
// removed. The destructor's body runs ahead of both, so the library is freed while the session
// lives. Values up to 31 are LoadLibrary's error codes and leave nothing to free.
class ResourceTest : public ::testing::Test {
protected:
    ResourceTest() : session(folder.root()), scope(session) {
        folder.install("FIXRES.DLL", "WINDOWS\\SYSTEM");
        library = LoadLibrary("FIXRES.DLL");
    }
    ~ResourceTest() override {
        if (library > 31)
            FreeLibrary(library);
    }

    // The result is a view of the resource's bytes, not a copy, and is empty when nothing matches.
    std::optional<std::span<const uint8_t>> find(LPCSTR type, LPCSTR name) {
        return find_resource(session, library, type, name);
    }

    SessionFolder folder;
    Session session;
    SessionScope scope;
    HINSTANCE library = 0;
};

TEST_F(ResourceTest, NamesAndTypesMatchWithoutRegardToCaseAndIdsToo) {
    ASSERT_GT(library, 31);
    auto icon = find(RT_ICON, "port");
    ASSERT_TRUE(icon);
    // 40 + 64 + 512 + 128 = 744 bytes for 32 by 32 pixels: a row takes 16 bytes at 4 bits a pixel,
    // and 4 bytes in the one-bit mask.
    EXPECT_EQ(icon->size(), 40u + 16 * 4 + 32 * 16 + 32 * 4); // header, colours, XOR, AND
    EXPECT_TRUE(find(RT_CURSOR, "INVCROSS"));
    EXPECT_TRUE(find(RT_CURSOR, "invCross"));
    EXPECT_TRUE(find(RT_BITMAP, "About"));
    EXPECT_TRUE(find(RT_DIALOG, "printing"));
    // A module handle finds them as its instance does.
    EXPECT_TRUE(find_resource(session, GetModuleHandle("FIXRES"), RT_DIALOG, "PRINTING"));
    // A dialog named by a #define'd number is found by the id, also written "#7".
    EXPECT_TRUE(find(RT_DIALOG, MAKEINTRESOURCE(7)));
    EXPECT_TRUE(find(RT_DIALOG, "#7"));
    // Without the # the text is a name, and no dialog has the name 7.
    EXPECT_FALSE(find(RT_DIALOG, "7"));
    EXPECT_FALSE(find(RT_ICON, "printing")); // the right name of another type
    EXPECT_FALSE(find(RT_ICON, "portland"));
    EXPECT_FALSE(find_resource(session, 0x7777, RT_ICON, "PORT"));
}

TEST_F(ResourceTest, TheResourceCallsHandOutTheBytesAndFreeThem) {
    HRSRC info = FindResource(library, "Port", RT_ICON);
    ASSERT_NE(info, 0);
    EXPECT_EQ(FindResource(library, "PORT", RT_ICON), info); // one handle per resource
    EXPECT_EQ(FindResource(library, "NOSUCH", RT_ICON), 0);
    EXPECT_EQ(SizeofResource(library, info), find(RT_ICON, "PORT")->size());

    GlobalHeap& heap = session.component<GlobalHeap>();
    size_t blocks_before = heap.live_count();
    HGLOBAL data = LoadResource(library, info);
    ASSERT_NE(data, 0);
    EXPECT_EQ(heap.live_count(), blocks_before + 1);
    EXPECT_GE(GlobalSize(data), SizeofResource(library, info)); // an ordinary global block
    auto* bytes = static_cast<BYTE*>(LockResource(data));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, find(RT_ICON, "PORT")->data(), SizeofResource(library, info)), 0);
    bytes[0] = 0x55; // the caller's copy: writing to it is allowed and changes no module
    EXPECT_NE(find(RT_ICON, "PORT")->data()[0], 0x55);
    // FALSE means that no lock is left on the block.
    EXPECT_FALSE(UnlockResource(data));
    EXPECT_EQ(LoadResource(library, info), data); // loaded twice, freed twice
    // FreeResource returns FALSE for success. The block was loaded twice, so the first call only
    // takes back one load and the block can still be locked; the second one releases it.
    EXPECT_FALSE(FreeResource(data));
    EXPECT_NE(LockResource(data), nullptr);
    UnlockResource(data);
    EXPECT_FALSE(FreeResource(data));
    EXPECT_EQ(LockResource(data), nullptr);
    EXPECT_EQ(heap.live_count(), blocks_before);
    EXPECT_TRUE(FreeResource(data));        // no longer a loaded resource
    EXPECT_EQ(LockResource(info), nullptr); // nor is an HRSRC
    EXPECT_EQ(LoadResource(library, 0x7777), 0);

    // Left loaded on purpose, so that FreeLibrary has to release the block. library is then set to
    // 0 to keep the fixture from freeing it again.
    LoadResource(library, info);
    FreeLibrary(library);
    library = 0;
    // What the library's resources held went with it.
    EXPECT_EQ(session.handles().count(HandleKind::Resource), 0u);
    EXPECT_EQ(heap.live_count(), blocks_before);
}

TEST_F(ResourceTest, LoadStringCopiesTruncatesAndRefuses) {
    char text[64];
    // Strings lie in blocks of 16, numbered id / 16 + 1: id 1 is in block 1, 17 in block 2 and 300
    // in block 19. The count leaves out the closing zero, so a buffer of 6 holds 5 characters.
    EXPECT_EQ(LoadString(library, 1, text, sizeof text), 12);
    EXPECT_STREQ(text, "First string");
    EXPECT_EQ(LoadString(library, 17, text, sizeof text), 18);
    EXPECT_STREQ(text, "Second, in block 2");
    EXPECT_EQ(LoadString(library, 300, text, sizeof text), 17);
    EXPECT_STREQ(text, "Caf\xe9 \"quoted\"\tend");
    EXPECT_EQ(LoadString(library, 1, text, 6), 5);
    EXPECT_STREQ(text, "First");
    EXPECT_EQ(LoadString(library, 2, text, sizeof text), 0); // in block 1, but absent
    // A missing string also empties the buffer, which still held "First" from the call before.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(LoadString(library, 5000, text, sizeof text), 0); // no such block
}

TEST_F(ResourceTest, TheVersionBlockReadsBack) {
    auto block = find(RT_VERSION, MAKEINTRESOURCE(1));
    ASSERT_TRUE(block);
    auto info = read_version_info(*block);
    ASSERT_TRUE(info.ok());
    // Each half packs two 16-bit numbers, high word first: 1.3 and 0.7 make version 1.3.0.7.
    EXPECT_EQ(info->fixed.dwFileVersionMS, 0x00010003u);
    EXPECT_EQ(info->fixed.dwFileVersionLS, 0x00000007u);
    EXPECT_EQ(info->fixed.dwProductVersionMS, 0x00010003u);
    EXPECT_EQ(info->fixed.dwFileOS, W16_VERSION_OS_DOS_WINDOWS16);
    EXPECT_EQ(info->fixed.dwFileType, W16_VERSION_FILETYPE_DLL);
    ASSERT_EQ(info->string_tables.size(), 1u);
    // The table's name is two hex numbers, language 0409 and code page 04E4, which is 1252: the
    // same pair that translation holds below.
    EXPECT_EQ(info->string_tables[0].language, "040904E4");
    EXPECT_EQ(info->value("FileDescription"), "Resource fixture");
    EXPECT_EQ(info->value("fileversion"), "1.03");
    EXPECT_EQ(info->value("ProductName"), "Kestra");
    EXPECT_FALSE(info->value("Comments"));
    EXPECT_EQ(info->translation, (std::vector<uint16_t>{0x409, 1252}));

    // Every cut of the block, and a length pointing past it, is refused rather than read.
    std::vector<uint8_t> bytes(block->begin(), block->end());
    // Stops one byte short of the full size, because the whole block is valid.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(read_version_info(std::span(bytes).first(cut)).ok()) << cut;
    std::vector<uint8_t> lying = bytes;
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    EXPECT_FALSE(read_version_info(lying).ok());
}

TEST_F(ResourceTest, AModuleFilesVersionIsReadWithoutLoadingIt) {
    // Reads the file in the build folder, not the installed copy that the fixture has loaded.
    auto info = read_module_file_version(session, testing::built_module("FIXRES.DLL"));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->value("FileDescription"), "Resource fixture");
    EXPECT_FALSE(read_module_file_version(session, testing::built_module("FIXLIB.DLL")).ok());
    EXPECT_FALSE(read_module_file_version(session, folder.root() / "absent.dll").ok());
    EXPECT_EQ(folder.mapped_copies(), 1u); // only the loaded FIXRES.DLL's own copy
}

} // namespace
} // namespace w16
