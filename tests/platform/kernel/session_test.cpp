#include <gtest/gtest.h>

#include <string>

#include "kernel/session.h"
#include "session/session_folder.h"
#include "windows.h"

namespace w16 {
namespace {

// Two sessions in one process share nothing: atoms, global blocks, profiles and files made in
// one are not seen from the other, and the first still has them afterwards.
TEST(Sessions, TwoSessionsInOneProcessShareNothing) {
    TempSessionFolder here_folder = make_temp_session_folder();
    TempSessionFolder there_folder = make_temp_session_folder();
    Session here(here_folder.path());
    Session there(there_folder.path());

    ATOM atom = 0;
    HGLOBAL block = 0;
    {
        SessionScope scope(here);
        atom = GlobalAddAtom("Kestra Shared");
        ASSERT_NE(atom, 0);
        block = GlobalAlloc(GHND, 100);
        ASSERT_NE(block, 0);
        ASSERT_TRUE(WriteProfileString("Kestra", "Owner", "here"));
        HFILE file = _lcreat("C:\\ONLY.TXT", 0);
        ASSERT_NE(file, HFILE_ERROR);
        _lclose(file);
    }
    {
        SessionScope scope(there);
        EXPECT_EQ(GlobalFindAtom("Kestra Shared"), 0);
        char name[32] = "";
        EXPECT_EQ(GlobalGetAtomName(atom, name, sizeof name), 0);
        EXPECT_EQ(GlobalSize(block), 0u);
        EXPECT_EQ(GlobalLock(block), nullptr);
        char owner[16] = "";
        GetProfileString("Kestra", "Owner", "nobody", owner, sizeof owner);
        EXPECT_STREQ(owner, "nobody");
        OFSTRUCT of{};
        EXPECT_EQ(OpenFile("C:\\ONLY.TXT", &of, OF_EXIST), HFILE_ERROR);
    }
    {
        SessionScope scope(here);
        EXPECT_EQ(GlobalFindAtom("Kestra Shared"), atom);
        EXPECT_GE(GlobalSize(block), 100u);
        char owner[16] = "";
        GetProfileString("Kestra", "Owner", "nobody", owner, sizeof owner);
        EXPECT_STREQ(owner, "here");
        OFSTRUCT of{};
        EXPECT_NE(OpenFile("C:\\ONLY.TXT", &of, OF_EXIST), HFILE_ERROR);
        GlobalFree(block);
    }
}

} // namespace
} // namespace w16
