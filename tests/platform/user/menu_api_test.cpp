// The menu calls as Windows answered them, MF_BYCOMMAND and MF_BYPOSITION alike, each a table of
// cases over one menu: a bar with File (New, a checked Open with its key hint, a separator, a
// grayed Exit and the pop-up Recent) and Help.
#include <gtest/gtest.h>

#include <string>

#include "kernel/session.h"
#include "w16/api_dialogs.h"

namespace w16::user {
namespace {

// The fixture gives each test its own session and a freshly built menu tree, so changes made by
// one test do not reach the next.
class MenuCalls : public ::testing::Test {
protected:
    // The members below, the session scope among them, are set up before this body runs, so these
    // calls already have a session to work in. The order of the appends fixes the positions the
    // tests use: in File, New is 0, Open 1, the separator 2, Exit 3 and Recent 4.
    MenuCalls() {
        bar = CreateMenu();
        file = CreatePopupMenu();
        recent = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, 111, "README.TXT");
        AppendMenu(file, MF_STRING, 101, "&New");
        AppendMenu(file, MF_STRING | MF_CHECKED, 102, "&Open...\tCtrl+O");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_GRAYED, 103, "E&xit");
        AppendMenu(file, MF_POPUP, recent, "&Recent");
        AppendMenu(bar, MF_POPUP, file, "&File");
        AppendMenu(bar, MF_STRING, 200, "&Help");
    }
    // This body runs before the members are torn down, so the session is still there for
    // DestroyMenu.
    ~MenuCalls() override { DestroyMenu(bar); }

    // The buffer starts as "?", so a call that writes nothing comes back as "?" and cannot pass
    // for an empty text.
    std::string text(HMENU menu, UINT item, UINT flags) {
        char buffer[64] = "?";
        GetMenuString(menu, item, buffer, sizeof buffer, flags);
        return buffer;
    }

    // The scope is built from the session, so it must be declared after it; in reverse order, it
    // then ends before the session does.
    Session session{"/nonexistent"};
    SessionScope scope{session};
    HMENU bar = 0, file = 0, recent = 0;
};

TEST_F(MenuCalls, GetMenuStringCopiesTheItemsTextAsGiven) {
    struct Case {
        const char* name;
        bool from_bar;
        // An item of 0 stands for the handle of the Recent pop-up, which the loop below puts in
        // its place.
        UINT item;
        UINT flags;
        short size;
        short length;
        const char* text;
    };
    // Lengths count the ampersand and the tab but not the closing zero: 8 for "&Open...", 1 for
    // the tab and 6 for "Ctrl+O" make 15. A size of 4 includes the closing zero, which leaves room
    // for the 3 characters "&Op".
    const Case cases[] = {
        {"by command", false, 102, MF_BYCOMMAND, 64, 15, "&Open...\tCtrl+O"},
        {"by position", false, 1, MF_BYPOSITION, 64, 15, "&Open...\tCtrl+O"},
        {"by command, two levels down", true, 111, MF_BYCOMMAND, 64, 10, "README.TXT"},
        {"a pop-up by its handle", true, 0, MF_BYCOMMAND, 64, 7, "&Recent"},
        {"a short buffer", false, 102, MF_BYCOMMAND, 4, 3, "&Op"},
        {"a separator", false, 2, MF_BYPOSITION, 64, 0, ""},
        {"no such command", false, 999, MF_BYCOMMAND, 64, 0, ""},
        {"no such position", false, 9, MF_BYPOSITION, 64, 0, ""},
    };
    for (const Case& c : cases) {
        // Starting from "?" makes the rows with an empty text prove that the call ended the string
        // even when it found nothing to copy.
        char buffer[64] = "?";
        UINT item = c.item == 0 ? recent : c.item;
        short length = GetMenuString(c.from_bar ? bar : file, item, buffer, c.size, c.flags);
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_STREQ(buffer, c.text) << c.name;
    }
}

TEST_F(MenuCalls, GetMenuStateAndIdAnswerTheItemsFlags) {
    struct Case {
        const char* name;
        UINT item;
        UINT flags;
        UINT state;
    };
    // Recent holds one item, so its count in the high byte gives 0x0100 beside MF_POPUP. A missing
    // item answers 0xFFFF, which cannot be mistaken for the zero of a plain enabled item.
    const Case cases[] = {
        {"a checked command", 102, MF_BYCOMMAND, MF_CHECKED},
        {"a grayed command", 103, MF_BYCOMMAND, MF_GRAYED},
        {"a plain command by position", 0, MF_BYPOSITION, MF_ENABLED},
        {"a pop-up: its item count above its flags", 4, MF_BYPOSITION, 0x0100 | MF_POPUP},
        {"a separator", 2, MF_BYPOSITION, MF_SEPARATOR},
        {"no such command", 999, MF_BYCOMMAND, 0xFFFF},
        {"no such position", 9, MF_BYPOSITION, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMenuState(file, c.item, c.flags), c.state) << c.name;
    // GetMenuItemID takes a position. A separator answers 0, while a pop-up and a position past
    // the end both answer 0xFFFF.
    EXPECT_EQ(GetMenuItemID(file, 1), 102u);
    EXPECT_EQ(GetMenuItemID(file, 2), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(file, 4), 0xFFFFu) << "a pop-up";
    EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFu);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    // 0x7777 is no menu here, and the count for it is -1 rather than 0, which an empty menu could
    // have.
    EXPECT_EQ(GetMenuItemCount(0x7777), -1);
    EXPECT_EQ(GetSubMenu(file, 4), recent);
    EXPECT_EQ(GetSubMenu(file, 1), 0);
}

// CheckMenuItem and EnableMenuItem answer the state before, or -1 for an item that is not there.
TEST_F(MenuCalls, CheckAndEnableAnswerThePreviousState) {
    struct Case {
        const char* name;
        bool check; // CheckMenuItem, else EnableMenuItem
        UINT item;
        UINT flags;
        BOOL previous;
        UINT state_after;
    };
    // The rows run in order over one menu, so each starts from what the earlier ones left. New is
    // checked in the second row, disabled in the sixth and grayed in the seventh: graying replaces
    // MF_DISABLED and keeps MF_CHECKED, and the answer MF_DISABLED leaves out the check mark.
    const Case cases[] = {
        {"uncheck by command", true, 102, MF_BYCOMMAND | MF_UNCHECKED, MF_CHECKED, MF_ENABLED},
        {"check by position", true, 0, MF_BYPOSITION | MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
        {"check two levels down", true, 111, MF_BYCOMMAND | MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
        {"check nothing", true, 999, MF_BYCOMMAND | MF_CHECKED, -1, 0xFFFF},
        {"enable a grayed one", false, 103, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED, MF_ENABLED},
        {"disable by position", false, 0, MF_BYPOSITION | MF_DISABLED, MF_ENABLED,
         MF_DISABLED | MF_CHECKED},
        {"gray a checked one", false, 0, MF_BYPOSITION | MF_GRAYED, MF_DISABLED,
         MF_GRAYED | MF_CHECKED},
        {"enable nothing", false, 9, MF_BYPOSITION | MF_ENABLED, -1, 0xFFFF},
    };
    for (const Case& c : cases) {
        // Command 111 sits in Recent, so starting at the bar makes the search go down through File
        // first.
        HMENU menu = c.item == 111 ? bar : file;
        BOOL previous =
            c.check ? CheckMenuItem(menu, c.item, c.flags) : EnableMenuItem(menu, c.item, c.flags);
        EXPECT_EQ(previous, c.previous) << c.name;
        // Just the lookup bit is passed on, because the check and enable bits belong to the change
        // and not to the query. MF_BYCOMMAND is zero, so those rows end up with 0.
        UINT where = c.flags & MF_BYPOSITION;
        EXPECT_EQ(GetMenuState(menu, c.item, where), c.state_after) << c.name;
    }
}

// The steps build on one another, and the positions checked later depend on the edits before them.
TEST_F(MenuCalls, ModifyDeleteRemoveAndAppendChangeTheItems) {
    // ModifyMenu replaces the whole item: its state goes with its old text.
    EXPECT_TRUE(ModifyMenu(file, 102, MF_BYCOMMAND | MF_STRING, 122, "&Open File..."));
    EXPECT_EQ(text(file, 122, MF_BYCOMMAND), "&Open File...");
    EXPECT_EQ(GetMenuState(file, 122, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(GetMenuItemID(file, 1), 122u);
    EXPECT_FALSE(ModifyMenu(file, 999, MF_BYCOMMAND | MF_STRING, 1, "x"));
    EXPECT_FALSE(ModifyMenu(file, 9, MF_BYPOSITION | MF_STRING, 1, "x"));
    // Replacing a pop-up item destroys the pop-up it held.
    EXPECT_TRUE(ModifyMenu(file, 4, MF_BYPOSITION | MF_STRING, 130, "&Plain"));
    EXPECT_FALSE(IsMenu(recent));
    EXPECT_EQ(GetMenuItemID(file, 4), 130u);

    // This pop-up is not part of the tree until it is appended to File below, at position 5.
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, 141, "One");
    EXPECT_TRUE(AppendMenu(file, MF_POPUP, more, "&More"));
    // Accepting this would make a loop in the tree, which a walk through the pop-ups might never
    // leave.
    EXPECT_FALSE(AppendMenu(more, MF_POPUP, more, "Itself")) << "a menu is no pop-up of itself";
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, 0x7777, "Nothing"));
    EXPECT_FALSE(AppendMenu(0x7777, MF_STRING, 1, "Nowhere"));
    EXPECT_TRUE(InsertMenu(file, 122, MF_BYCOMMAND | MF_STRING, 121, "&Before"));
    EXPECT_EQ(GetMenuItemID(file, 1), 121u) << "inserted before the command";
    // Position 0xFFFF means the end of the menu, so this insert works as an append.
    EXPECT_TRUE(InsertMenu(file, 0xFFFF, MF_BYPOSITION | MF_STRING, 150, "&Last"));
    EXPECT_EQ(GetMenuItemID(file, static_cast<short>(GetMenuItemCount(file) - 1)), 150u);

    // RemoveMenu takes the item and leaves its pop-up; DeleteMenu destroys it.
    short more_at = static_cast<short>(GetMenuItemCount(file) - 2);
    EXPECT_TRUE(RemoveMenu(file, static_cast<UINT>(more_at), MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(more));
    // More is attached again so that the next call has an item to find; a pop-up item is found by
    // command through its handle.
    EXPECT_TRUE(AppendMenu(file, MF_POPUP, more, "&More"));
    EXPECT_TRUE(DeleteMenu(file, more, MF_BYCOMMAND));
    EXPECT_FALSE(IsMenu(more));
    EXPECT_FALSE(DeleteMenu(bar, 999, MF_BYCOMMAND));
    EXPECT_TRUE(DeleteMenu(file, 121, MF_BYCOMMAND));
    // With Before gone, the item with command 122 moves back from position 2 to 1.
    EXPECT_EQ(GetMenuItemID(file, 1), 122u);
    EXPECT_FALSE(RemoveMenu(file, 999, MF_BYCOMMAND));
}

} // namespace
} // namespace w16::user
