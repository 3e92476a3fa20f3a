/*
 * Tests the menu model beneath the API calls, working on MenuState and its Menu objects directly.
 * Menus are created as a component of a session and reached by handle, and the tests edit their
 * item lists in place before looking items up, updating their state or destroying them. The checks
 * cover how item text is split, how lookup goes down into pop-ups, and how a window's system menu
 * is made, updated and dropped. The last test shows that a menu's life is also tied to the task
 * that made it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "user/menu_state.h"

namespace w16::user {
namespace {

// Flattens a menu to its labels so that one comparison covers both content and order, with "-"
// standing for a separator.
std::vector<std::string> labels(const Menu& menu) {
    std::vector<std::string> out;
    for (const MenuItem& item : menu.items())
        out.push_back(item.is_separator() ? "-" : item.label());
    return out;
}

class MenuModel : public ::testing::Test {
protected:
    Session session{"/nonexistent"};
    SessionScope scope{session};
    // The reference points into the session, so the session has to be declared first and outlive
    // it.
    MenuState& menus = session.component<MenuState>();

    // Tests keep this reference while they create more menus, so a Menu must stay at its address
    // when others are added. It is dead once the menu is destroyed.
    Menu& popup() { return *menus.find(menus.create()); }
};

TEST_F(MenuModel, StandardSystemMenuAndKestrasRemovals) {
    Menu& system = *menus.find(menus.system_menu(0x1234, SystemMenuForm::Standard, nullptr));
    EXPECT_TRUE(system.is_system());
    EXPECT_EQ(labels(system),
              (std::vector<std::string>{"Restore", "Move", "Size", "Minimize", "Maximize", "-",
                                        "Close", "-", "Switch To..."}));
    // Separators take up positions too, which puts Close at 6 and Switch To at 8.
    EXPECT_EQ(system.items()[6].hint(), "Alt+F4");
    EXPECT_EQ(system.items()[8].hint(), "Ctrl+Esc");
    EXPECT_EQ(system.items()[3].mnemonic(), 'N');
    EXPECT_EQ(system.items()[8].id, sys_command::kTaskList);
    // The window keeps one copy: a second request gives the same menu.
    EXPECT_EQ(menus.system_menu(0x1234, SystemMenuForm::Standard, nullptr), system.handle());

    // Positions are erased from the highest down, because each erase shifts the items behind it.
    // Going up from 2 would remove the wrong items after the first step.
    for (size_t position : {8, 7, 4, 3, 2})
        system.items().erase(system.items().begin() + static_cast<ptrdiff_t>(position));
    EXPECT_EQ(labels(system), (std::vector<std::string>{"Restore", "Move", "-", "Close"}));

    // The handle is copied first, since the revert destroys the menu and leaves the reference to
    // it dangling.
    uint16_t copy = system.handle();
    menus.revert_system_menu(0x1234);
    EXPECT_EQ(menus.find(copy), nullptr);
    Menu& fresh = *menus.find(menus.system_menu(0x1234, SystemMenuForm::Standard, nullptr));
    EXPECT_EQ(fresh.items().size(), 9u);

    Menu& dialog = *menus.find(menus.system_menu(0x2222, SystemMenuForm::DialogFrame, nullptr));
    EXPECT_EQ(labels(dialog), (std::vector<std::string>{"Move", "Close"}));
}

TEST_F(MenuModel, SystemMenuStateFollowsTheWindow) {
    HandleTable& handles = session.handles();
    uint16_t handle = menus.system_menu(0x1234, SystemMenuForm::Standard, nullptr);
    Menu& system = *menus.find(handle);
    // The lookup result is used unchecked, so the command must be present in the menu.
    auto grayed = [&](uint16_t command) {
        return find_menu_item(handles, system, command, Lookup::ByCommand)->item().is_inactive();
    };
    // A minimized, sizable window with both boxes: Restore, Move, Maximize and Close are open.
    menus.update_system_menu(
        handle, {.iconic = true, .sizable = true, .minimize_box = true, .maximize_box = true});
    EXPECT_FALSE(grayed(sys_command::kRestore));
    EXPECT_FALSE(grayed(sys_command::kMove));
    EXPECT_TRUE(grayed(sys_command::kSize));
    EXPECT_TRUE(grayed(sys_command::kMinimize));
    EXPECT_FALSE(grayed(sys_command::kMaximize));
    EXPECT_FALSE(grayed(sys_command::kClose));
    // Fields left out count as off, here iconic and maximize_box. The second update works on the
    // same menu, so it must also open Size again, which the first one grayed.
    menus.update_system_menu(handle, {.sizable = true, .minimize_box = true});
    EXPECT_TRUE(grayed(sys_command::kRestore));
    EXPECT_FALSE(grayed(sys_command::kSize));
    EXPECT_TRUE(grayed(sys_command::kMaximize));
}

TEST_F(MenuModel, LabelsHintsAndMnemonics) {
    struct Case {
        const char* text;
        const char* label;
        const char* hint;
        char mnemonic;
    };
    // The tab divides label from hint. A doubled ampersand becomes a plain one and marks nothing,
    // so "Fish && &Chips" gives "Fish & Chips" with the mnemonic C. Mnemonics are stored in upper
    // case, as "S&witch" gives W, and an ampersand with nothing after it is dropped.
    const Case cases[] = {
        {"? -> File\tCtrl-shift-F", "? -> File", "Ctrl-shift-F", 0},
        {"S&witch To...\tCtrl+Esc", "Switch To...", "Ctrl+Esc", 'W'},
        {"Fish && &Chips", "Fish & Chips", "", 'C'},
        {"Trailing&", "Trailing", "", 0},
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        MenuItem item = make_menu_item(0, 1, c.text);
        EXPECT_EQ(item.label(), c.label) << c.text;
        EXPECT_EQ(item.hint(), c.hint) << c.text;
        EXPECT_EQ(item.mnemonic(), c.mnemonic) << c.text;
    }
}

TEST_F(MenuModel, ByCommandSearchesPopupsDepthFirst) {
    HandleTable& handles = session.handles();
    Menu& root = popup();
    Menu& inner = popup();
    inner.items().push_back(make_menu_item(0, 1050, "Clipboard -> File"));
    root.items().push_back(make_menu_item(menu_flags::kPopup, inner.handle(), "? -> File"));
    root.items().push_back(make_menu_item(0, 1026, "Clipboard -> Printer"));
    root.items().push_back(make_menu_item(menu_flags::kSeparator, 77, "ignored"));

    auto found = find_menu_item(handles, root, 1050, Lookup::ByCommand);
    ASSERT_TRUE(found);
    // The result names the menu that holds the item, and the position counts within that menu, not
    // from the root.
    EXPECT_EQ(found->menu, &inner);
    EXPECT_EQ(found->position, 0u);
    EXPECT_EQ(find_menu_item(handles, root, 1026, Lookup::ByCommand)->position, 1u);
    // A pop-up item answers to its pop-up's handle; a separator keeps no command at all.
    EXPECT_EQ(find_menu_item(handles, root, inner.handle(), Lookup::ByCommand)->position, 0u);
    EXPECT_FALSE(find_menu_item(handles, root, 77, Lookup::ByCommand));
    EXPECT_EQ(root.items()[2].id, 0);
    // The root has three items, at positions 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(find_menu_item(handles, root, 3, Lookup::ByPosition));
}

TEST_F(MenuModel, DestroyTakesPopupsAlongAndSkipsDeadOrCircularOnes) {
    Menu& root = popup();
    Menu& a = popup();
    Menu& b = popup();
    // The handles are copied while the menus live, because the references cannot be used once they
    // are destroyed.
    uint16_t root_handle = root.handle(), a_handle = a.handle(), b_handle = b.handle();
    a.items().push_back(make_menu_item(menu_flags::kPopup, b_handle, "B"));
    root.items().push_back(make_menu_item(menu_flags::kPopup, a_handle, "A"));
    // A program destroyed B on its own first, then pointed B's slot back at the root.
    EXPECT_TRUE(menus.destroy(b_handle));
    // A now holds the dead handle of B and a way back to the root. Destroying the root must pass
    // over the first and not follow the second round again.
    a.items().push_back(make_menu_item(menu_flags::kPopup, root_handle, "loop"));
    EXPECT_TRUE(menus.destroy(root_handle));
    EXPECT_EQ(menus.find(a_handle), nullptr);
    // A count of zero shows that A went with the root and nothing else was left behind.
    EXPECT_EQ(menus.live_count(), 0u);
    EXPECT_FALSE(menus.destroy(root_handle));
}

TEST_F(MenuModel, SystemMenusGoWithTheirWindows) {
    uint16_t kept = menus.system_menu(0x4444, SystemMenuForm::Standard, nullptr);
    uint16_t gone = menus.system_menu(0x5555, SystemMenuForm::Standard, nullptr);
    EXPECT_EQ(menus.window_of_system_menu(kept), 0x4444);
    // The callback answers whether a window still exists; the system menu of a window it denies is
    // destroyed.
    menus.sweep([](uint16_t window) { return window == 0x4444; });
    EXPECT_NE(menus.find(kept), nullptr);
    EXPECT_EQ(menus.find(gone), nullptr);
    menus.window_destroyed(0x4444);
    EXPECT_EQ(menus.find(kept), nullptr);
    EXPECT_EQ(menus.existing_system_menu(0x4444), 0);
}

TEST(MenuOwnership, MenusOfATaskGoWhenItEnds) {
    Session session("/nonexistent");
    // Both handles live outside the scope and the task, so they can be looked up after those have
    // ended.
    uint16_t kept = 0, owned = 0;
    {
        SessionScope scope(session);
        kept = session.component<MenuState>().create();
    }
    // The task body runs under run_until_idle below, and owned is captured by reference to bring
    // the handle out.
    session.scheduler().create_task("maker", [&] {
        owned = session.component<MenuState>().create();
        return 0;
    });
    ASSERT_TRUE(session.scheduler().run_until_idle().idle);
    MenuState& menus = session.component<MenuState>();
    // This proves that the task ran and made a menu; otherwise the failed lookup that follows
    // would show nothing. The menu made outside a task has to survive.
    EXPECT_NE(owned, 0);
    EXPECT_EQ(menus.find(owned), nullptr);
    EXPECT_NE(menus.find(kept), nullptr);
}

} // namespace
} // namespace w16::user
