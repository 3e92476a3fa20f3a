/*
 * Checks the Windows atom calls against a session that gtest builds afresh for each test, so no
 * atom or reference count carries over. Global atoms are driven from the test body and read back
 * through a helper that turns a failed lookup into an empty string. Local atoms need a running
 * task, so their test makes the calls inside task bodies and judges the results once the scheduler
 * is idle.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/atom_table.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"

namespace w16 {
namespace {

class AtomTest : public ::testing::Test {
protected:
    // Must stay ahead of the scope, which is built from it: members are built in this order and
    // destroyed in reverse.
    Session session{"/nonexistent"};
    SessionScope scope{session};

    std::string global_name(ATOM atom) {
        char buffer[300];
        UINT length = GlobalGetAtomName(atom, buffer, sizeof buffer);
        return std::string(buffer, length);
    }
};

TEST_F(AtomTest, StringAtomsMatchWithoutCaseAndCountTheirReferences) {
    ATOM atom = GlobalAddAtom("PROGMAN");
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(GlobalAddAtom("progman"), atom);
    EXPECT_EQ(GlobalFindAtom("ProgMan"), atom);
    EXPECT_EQ(global_name(atom), "PROGMAN") << "the name keeps the case of its first add";
    // The literal is split because a hex escape takes every hex digit after it, and the "c" of
    // "cole" is one.
    ATOM accented = GlobalAddAtom("\xC9"
                                  "cole");
    EXPECT_EQ(GlobalFindAtom("\xE9"
                             "COLE"),
              accented)
        << "case folds over the whole code page";
    EXPECT_NE(accented, atom);

    // Two adds under different case made two references, so the first delete leaves the atom
    // findable and the second removes it.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), atom) << "one reference is left";
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
    EXPECT_EQ(GlobalDeleteAtom(atom), atom) << "a deleted atom is refused";
    EXPECT_EQ(global_name(atom), "");
    EXPECT_NE(GlobalAddAtom("PROGMAN"), atom) << "a deleted value does not come back at once";
}

TEST_F(AtomTest, IntegerAtomsAreTheirOwnValues) {
    struct Case {
        LPCSTR name;
        ATOM atom;
    };
    // "#49151" is 0xBFFF, the highest integer atom; 49152 is 0xC000, where string atoms begin, so
    // it gives 0, as do zero, null and the empty name.
    for (Case c :
         {Case{"#123", 123}, Case{MAKEINTATOM(5), 5}, Case{"#49151", 0xBFFF}, Case{"#49152", 0},
          Case{"#0", 0}, Case{MAKEINTATOM(0xC001), 0}, Case{nullptr, 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.atom);
        EXPECT_EQ(GlobalAddAtom(c.name), c.atom);
        EXPECT_EQ(GlobalFindAtom(c.name), c.atom);
    }
    EXPECT_EQ(global_name(123), "#123");
    EXPECT_EQ(GlobalDeleteAtom(123), 0) << "integer atoms need no delete";
    EXPECT_EQ(session.component<AtomTable>().count(), 0u) << "and are never stored";

    ATOM not_a_number = GlobalAddAtom("#12a");
    EXPECT_GE(not_a_number, 0xC000);
    EXPECT_EQ(global_name(not_a_number), "#12a");
}

TEST_F(AtomTest, NamesAreBoundedAndCopiedWithinTheCallersBuffer) {
    EXPECT_EQ(GlobalAddAtom(std::string(256, 'n').c_str()), 0);
    ATOM longest = GlobalAddAtom(std::string(255, 'n').c_str());
    EXPECT_NE(longest, 0);
    EXPECT_EQ(global_name(longest), std::string(255, 'n'));

    ATOM atom = GlobalAddAtom("Office Laser");
    char small[7] = "######";
    // Size 6 holds five characters and the terminator, and the returned length leaves the
    // terminator out.
    EXPECT_EQ(GlobalGetAtomName(atom, small, 6), 5u);
    EXPECT_STREQ(small, "Offic");
    EXPECT_EQ(small[6], '\0');
    EXPECT_EQ(GlobalGetAtomName(atom, small, 0), 0u);
    EXPECT_EQ(GlobalGetAtomName(atom, nullptr, 10), 0u);
}

TEST_F(AtomTest, LocalAtomsBelongToTheirTask) {
    Scheduler& scheduler = session.scheduler();
    ATOM first = 0;
    // Starts true so that the last check on it fails if the second task never runs.
    bool second_saw_first = true;
    scheduler.create_task("first", [&] {
        first = AddAtom("Topic");
        EXPECT_EQ(FindAtom("TOPIC"), first);
        char name[16];
        EXPECT_EQ(GetAtomName(first, name, sizeof name), 5u);
        EXPECT_EQ(GlobalFindAtom("Topic"), 0) << "local atoms are not global";
        EXPECT_TRUE(InitAtomTable(37));
        return 0;
    });
    scheduler.create_task("second", [&] {
        second_saw_first = FindAtom("Topic") != 0;
        EXPECT_EQ(DeleteAtom(0xC000), 0xC000);
        return 0;
    });
    scheduler.run_until_idle();
    EXPECT_GE(first, 0xC000);
    EXPECT_FALSE(second_saw_first);
    EXPECT_EQ(AddAtom("Topic"), 0) << "the automation's thread has no local atoms";
}

} // namespace
} // namespace w16
