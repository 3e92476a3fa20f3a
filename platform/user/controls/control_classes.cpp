/*
 * Fills the session's window class registry from one table of names, styles, procedures and
 * cursors. A flag kept as a component of the session makes a second call return at once, so a
 * caller need not know whether the classes are there yet. On the first call each row becomes a
 * WNDCLASS and goes to the registry of the session's WindowManager.
 */
#include "user/controls/control_classes.h"

#include "kernel/session.h"
#include "user/controls/control_procs.h"
#include "user/menu_window.h"
#include "user/window_manager.h"
#include "w16/api_dialogs.h"

namespace w16::user {

namespace {

struct Registered final : Component {
    explicit Registered(Session&) {}
    bool done = false;
};

struct SystemClass {
    const char* name;
    UINT style;
    WNDPROCPTR proc;
    short window_extra;
    // With 0 the class has no background brush, so erasing is left to the window procedure.
    short background; // COLOR_ index + 1, or 0
    LPCSTR cursor;
};

} // namespace

void register_control_classes(Session& session) {
    Registered& registered = session.component<Registered>();
    if (registered.done)
        return;
    registered.done = true;
    const SystemClass classes[] = {
        {kMenuClassName, CS_SAVEBITS | CS_GLOBALCLASS, menu_window_proc, 0, 0, IDC_ARROW},
        {"#32770", CS_SAVEBITS | CS_GLOBALCLASS, dialog_class_proc, DLGWINDOWEXTRA,
         COLOR_WINDOW + 1, IDC_ARROW},
        {"BUTTON", CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, button_proc, 0, 0, IDC_ARROW},
        {"STATIC", CS_PARENTDC | CS_GLOBALCLASS, static_proc, 0, 0, IDC_ARROW},
        {"EDIT", CS_DBLCLKS | CS_GLOBALCLASS, edit_proc, 0, 0, IDC_IBEAM},
        {"LISTBOX", CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, listbox_proc, 0, 0, IDC_ARROW},
        {"COMBOBOX", CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, combobox_proc, 0, 0, IDC_ARROW},
        {"SCROLLBAR", CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, scrollbar_proc, 0, 0, IDC_ARROW},
    };
    WindowManager& manager = WindowManager::of(session);
    for (const SystemClass& c : classes) {
        WNDCLASS wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        wc.cbWndExtra = c.window_extra;
        // A zero instance makes LoadCursor take a predefined system cursor, which is what the IDC_
        // names in the table are.
        wc.hCursor = LoadCursor(0, c.cursor);
        wc.hbrBackground = static_cast<HBRUSH>(c.background);
        wc.lpszClassName = c.name;
        (void)manager.class_registry().register_class(wc, nullptr, true);
    }
}

} // namespace w16::user
