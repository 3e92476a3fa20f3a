// The order of the messages around a window's creation, activation, focus and destruction, as
// Windows sent them: each case a scenario and the messages it must bring, in order, of those a
// program acts on (WM_CREATE, WM_SIZE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_DESTROY,
// WM_NCDESTROY), with the window and the parameter that names the other window.
#include "user_fixture.h"

namespace w16::user::testing {
namespace {

// Also serves as the filter: a message without a name here gives nullptr and is left out of the
// comparison, so other messages may come in between without breaking a case.
const char* name_of(UINT message) {
    switch (message) {
    case WM_CREATE:
        return "create";
    case WM_SIZE:
        return "size";
    case WM_ACTIVATE:
        return "activate";
    case WM_SETFOCUS:
        return "setfocus";
    case WM_KILLFOCUS:
        return "killfocus";
    case WM_DESTROY:
        return "destroy";
    case WM_NCDESTROY:
        return "ncdestroy";
    default:
        return nullptr;
    }
}

// The windows a scenario works with. A handle stays 0 until its window is made, so b is 0 in the
// cases that have no second window.
struct Windows {
    HWND a = 0, a_child = 0, b = 0;
};

class MessageOrder : public UserFixture {
protected:
    // The messages of the scenario, "window message [other window | WA_ state]".
    std::vector<std::string> lines(const Windows& w) {
        // Turns a handle into the name used in the expected lines. A window that is none of the
        // three becomes "?", so it fails the comparison instead of going unnoticed.
        auto name = [&](HWND hwnd) -> std::string {
            if (hwnd == 0)
                return "0";
            if (hwnd == w.a)
                return "A";
            if (hwnd == w.a_child)
                return "A.child";
            if (hwnd == w.b)
                return "B";
            return "?";
        };
        std::vector<std::string> out;
        for (const Received& r : trace().received) {
            const char* message = name_of(r.message);
            if (!message)
                continue;
            std::string line = name(r.hwnd) + " " + message;
            // The low word holds the state; the two ways of becoming active are not told apart.
            if (r.message == WM_ACTIVATE)
                line += LOWORD(r.wparam) == WA_INACTIVE ? " inactive" : " active";
            // For both focus messages wparam is the other window: the one that gets the focus or
            // the one that loses it. A WM_KILLFOCUS to the child with B as wparam gives "A.child
            // killfocus B".
            if (r.message == WM_SETFOCUS || r.message == WM_KILLFOCUS)
                line += " " + name(static_cast<HWND>(r.wparam));
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(MessageOrder, CreationActivationFocusAndDestruction) {
    struct Case {
        const char* name;
        std::function<void(Windows&)> act;
        std::vector<std::string> expected;
    };
    // Before each case: A, active, its child with the focus; B made hidden.
    const Case cases[] = {
        {"a visible window is made",
         [](Windows& w) {
             w.b =
                 UserFixture::make_window("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 100, 100);
         },
         {"B create", "B size", "A activate inactive", "B activate active", "A.child killfocus B",
          "B setfocus A.child"}},
        {"activation passes to another window",
         [](Windows& w) {
             // B is made hidden and shown without activation, and the trace is cleared after that,
             // so what remains comes from SetActiveWindow alone.
             w.b = UserFixture::make_window("B", WS_OVERLAPPEDWINDOW, 50, 50, 100, 100);
             ShowWindow(w.b, SW_SHOWNOACTIVATE);
             trace().received.clear();
             SetActiveWindow(w.b);
         },
         {"A activate inactive", "B activate active", "A.child killfocus B", "B setfocus A.child"}},
        {"the focus moves within a window",
         [](Windows& w) {
             trace().received.clear();
             SetFocus(w.a);
         },
         {"A.child killfocus A", "A setfocus A.child"}},
        {"the active window goes",
         [](Windows& w) {
             w.b =
                 UserFixture::make_window("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 100, 100);
             trace().received.clear();
             DestroyWindow(w.b);
         },
         {"B activate inactive", "A activate active", "B killfocus A", "A setfocus B", "B destroy",
          "B ncdestroy"}},
        {"a window goes with its child",
         [](Windows& w) {
             // Takes the focus away first, so that no focus messages mix with the destruction. The
             // parent gets WM_DESTROY before its child but WM_NCDESTROY after it.
             SetFocus(0);
             trace().received.clear();
             DestroyWindow(w.a);
         },
         {"A activate inactive", "A destroy", "A.child destroy", "A.child ncdestroy",
          "A ncdestroy"}},
    };
    for (const Case& c : cases) {
        // The trace is shared by the cases, so what the last one left is dropped.
        trace().clear();
        Windows w;
        std::vector<std::string> seen;
        start(c.name, [&] {
            w.a = make_window("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
            w.a_child = make_window("child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, w.a);
            SetFocus(w.a_child);
            // Drops the messages of the setup. A scenario with preparations of its own clears the
            // trace once more before the step it is about.
            trace().received.clear();
            c.act(w);
            // Read before the clean-up, whose own activation and destruction messages would
            // otherwise be added to the list.
            seen = lines(w);
            // A scenario may have destroyed its windows or never made B, so each handle is checked
            // first.
            if (IsWindow(w.b))
                DestroyWindow(w.b);
            if (IsWindow(w.a))
                DestroyWindow(w.a);
            return 0;
        });
        run();
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

} // namespace
} // namespace w16::user::testing
