/*
 * Calls the keyboard hook chain directly, with no key input, to check the order of hooks and what
 * happens when one leaves. A hook notes its letter in g_calls and passes on through DefHookProc
 * with the token SetWindowsHook gave when it was installed, so tokens must be saved before fire()
 * is called. The newest hook runs first.
 */
#include "user_fixture.h"

#include "user/keyboard_hooks.h"

namespace w16::user::testing {
namespace {

std::vector<char> g_calls;
// g_next_a stays 0, since hook_a is installed first and has nothing before it.
HHOOK g_next_a = 0, g_next_b = 0, g_next_c = 0;

LRESULT hook_a(short code, WPARAM vk, LPARAM data) {
    g_calls.push_back('a');
    return DefHookProc(code, vk, data, &g_next_a);
}
LRESULT hook_b(short code, WPARAM vk, LPARAM data) {
    g_calls.push_back('b');
    return DefHookProc(code, vk, data, &g_next_b);
}
LRESULT hook_c(short code, WPARAM vk, LPARAM data) {
    g_calls.push_back('c');
    // Returning without DefHookProc is what keeps b and a from being called.
    if (vk == 'Q')
        return 1;
    return DefHookProc(code, vk, data, &g_next_c);
}

class HookChainTest : public UserFixture {
protected:
    // The record is global and would otherwise carry letters over from an earlier test.
    HookChainTest() { g_calls.clear(); }
    LRESULT fire(WPARAM vk) {
        return HookChains::of(session()).call(WH_KEYBOARD, HC_ACTION, vk, 0);
    }
};

TEST_F(HookChainTest, EachHookPassesOnToTheOneInstalledBeforeItWhateverLeavesTheChain) {
    EXPECT_EQ(SetWindowsHook(WH_KEYBOARD, hook_a), 0u) << "the first hook has no predecessor";
    g_next_b = SetWindowsHook(WH_KEYBOARD, hook_b);
    g_next_c = SetWindowsHook(WH_KEYBOARD, hook_c);
    EXPECT_NE(g_next_b, 0u);
    EXPECT_NE(g_next_c, g_next_b);

    EXPECT_EQ(fire('A'), 0);
    EXPECT_EQ(g_calls, (std::vector<char>{'c', 'b', 'a'}));
    g_calls.clear();
    EXPECT_EQ(fire('Q'), 1) << "a hook that answers non-zero ends the chain";
    EXPECT_EQ(g_calls, (std::vector<char>{'c'}));

    // The middle hook leaves: c's saved token still leads on, to a.
    EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, hook_b));
    EXPECT_FALSE(UnhookWindowsHook(WH_KEYBOARD, hook_b));
    g_calls.clear();
    fire('A');
    EXPECT_EQ(g_calls, (std::vector<char>{'c', 'a'}));

    EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, hook_c));
    EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, hook_a));
    g_calls.clear();
    EXPECT_EQ(fire('A'), 0);
    EXPECT_TRUE(g_calls.empty());
    HHOOK none = 0;
    // With no further hook, DefHookProc answers 0, whether the token is empty or its pointer is
    // null.
    EXPECT_EQ(DefHookProc(HC_ACTION, 'A', 0, &none), 0);
    EXPECT_EQ(DefHookProc(HC_ACTION, 'A', 0, nullptr), 0);
    EXPECT_EQ(SetWindowsHook(WH_KEYBOARD, nullptr), 0u);
}

} // namespace
} // namespace w16::user::testing
