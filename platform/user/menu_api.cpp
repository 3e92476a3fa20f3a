// The menu entries of the API: thin checks and translations around MenuState.
#include <algorithm>
#include <cstring>

#include "kernel/session.h"
#include "user/menu_state.h"
#include "user/menu_tracking.h"
#include "user/window.h"
#include "w16/api_dialogs.h"

using namespace w16;
using namespace w16::user;

namespace {

// Null when no session is current, which the entries below report as an ordinary failure.
MenuState* menu_state() {
    Session* session = Session::current();
    return session ? &session->component<MenuState>() : nullptr;
}

Menu* find_menu(HMENU handle) {
    MenuState* state = menu_state();
    return state ? state->find(handle) : nullptr;
}

// Without MF_BYPOSITION the key is taken as a command.
Lookup lookup_of(UINT flags) {
    return (flags & MF_BYPOSITION) ? Lookup::ByPosition : Lookup::ByCommand;
}

std::optional<MenuItemRef> find_item(HMENU handle, UINT item, UINT flags) {
    Menu* menu = find_menu(handle);
    if (!menu)
        return std::nullopt;
    // Session::current() needs no check here: find_menu could not have found a menu without a
    // session.
    return find_menu_item(Session::current()->handles(), *menu, item, lookup_of(flags));
}

// A pop-up item names its pop-up by handle; refuse one that names no menu or the menu itself.
bool valid_new_item(HMENU menu, UINT flags, UINT id) {
    // A separator passes whatever its id, since make_menu_item clears the id and the pop-up bit.
    if (!(flags & MF_POPUP) || (flags & MF_SEPARATOR))
        return true;
    // Only a menu placed directly in itself is refused; a longer loop gets through and is left to
    // the depth bound in find_by_command.
    return id != menu && find_menu(id) != nullptr;
}

// Picks the system menu's form from the window's styles. The extended dialog frame decides alone;
// otherwise the window must be a pop-up with a dialog frame and no sizing border, child style,
// minimize box or maximize box.
SystemMenuForm system_menu_form(HWND window) {
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLong(window, GWL_EXSTYLE));
    if (ex_style & WS_EX_DLGMODALFRAME)
        return SystemMenuForm::DialogFrame;
    if ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME) && !(style & WS_CHILD) &&
        !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && (style & WS_POPUP))
        return SystemMenuForm::DialogFrame;
    return SystemMenuForm::Standard;
}

} // namespace

W16_API HMENU CreateMenu(void) {
    MenuState* state = menu_state();
    return state ? state->create() : 0;
}

// Same as CreateMenu: nothing marks a menu as a bar or a pop-up at creation, only its later use
// does.
W16_API HMENU CreatePopupMenu(void) {
    MenuState* state = menu_state();
    return state ? state->create() : 0;
}

W16_API BOOL DestroyMenu(HMENU menu) {
    MenuState* state = menu_state();
    return state && state->destroy(menu) ? TRUE : FALSE;
}

W16_API BOOL IsMenu(HMENU menu) {
    return find_menu(menu) ? TRUE : FALSE;
}

W16_API BOOL AppendMenu(HMENU handle, UINT flags, UINT id, LPCSTR new_item) {
    Menu* menu = find_menu(handle);
    if (!menu || !valid_new_item(handle, flags, id))
        return FALSE;
    // Goes at the end of this very menu; a position bit in the flags is masked off by
    // make_menu_item.
    menu->items().push_back(make_menu_item(flags, id, new_item));
    return TRUE;
}

W16_API BOOL InsertMenu(HMENU handle, UINT item, UINT flags, UINT id, LPCSTR new_item) {
    Menu* menu = find_menu(handle);
    if (!menu || !valid_new_item(handle, flags, id))
        return FALSE;
    if (flags & MF_BYPOSITION) {
        // A position past the end, 0xFFFF included, appends.
        menu->insert(item, make_menu_item(flags, id, new_item));
        return TRUE;
    }
    auto ref = find_menu_item(Session::current()->handles(), *menu, item, Lookup::ByCommand);
    if (!ref)
        return FALSE;
    // The match may lie in a pop-up below `handle`, so the new item goes into ref->menu, just
    // before the item found.
    ref->menu->insert(ref->position, make_menu_item(flags, id, new_item));
    return TRUE;
}

// Replaces the whole item, so a check mark or grayed state is lost unless `flags` gives it again.
// The same flags also choose how `item` is looked up.
W16_API BOOL ModifyMenu(HMENU handle, UINT item, UINT flags, UINT id, LPCSTR new_item) {
    if (!valid_new_item(handle, flags, id))
        return FALSE;
    auto ref = find_item(handle, item, flags);
    if (!ref)
        return FALSE;
    // Copied because the assignment below overwrites the old flags and id, which decide whether a
    // pop-up must be destroyed.
    MenuItem replaced = ref->item();
    ref->item() = make_menu_item(flags, id, new_item);
    // The pop-up an item held goes with it, unless the new item holds it still.
    if (replaced.is_popup() && !(ref->item().is_popup() && ref->item().id == replaced.id))
        menu_state()->destroy(replaced.id);
    return TRUE;
}

// Takes the item out but leaves its pop-up alive, so the pop-up's handle can be used again in
// another menu. DeleteMenu destroys it too.
W16_API BOOL RemoveMenu(HMENU handle, UINT item, UINT flags) {
    auto ref = find_item(handle, item, flags);
    if (!ref)
        return FALSE;
    auto& items = ref->menu->items();
    items.erase(items.begin() + static_cast<ptrdiff_t>(ref->position));
    return TRUE;
}

W16_API BOOL DeleteMenu(HMENU handle, UINT item, UINT flags) {
    auto ref = find_item(handle, item, flags);
    if (!ref)
        return FALSE;
    auto& items = ref->menu->items();
    // A copy, not a reference: the erase would leave a reference naming the next item or nothing.
    MenuItem removed = items[ref->position];
    items.erase(items.begin() + static_cast<ptrdiff_t>(ref->position));
    // Destroyed last, once the item is out of the list and `ref` is no longer needed.
    if (removed.is_popup())
        menu_state()->destroy(removed.id);
    return TRUE;
}

// Counts this menu's own items, separators included but not those inside pop-ups; -1 for a handle
// that names no menu.
W16_API short GetMenuItemCount(HMENU handle) {
    Menu* menu = find_menu(handle);
    return menu ? static_cast<short>(menu->items().size()) : -1;
}

W16_API UINT GetMenuItemID(HMENU handle, short position) {
    Menu* menu = find_menu(handle);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items().size())
        return 0xFFFF;
    const MenuItem& item = menu->items()[static_cast<size_t>(position)];
    // 0xFFFF stands both for a pop-up and for a bad position; a separator gives 0, the id
    // make_menu_item stores for it.
    return item.is_popup() ? 0xFFFF : item.id;
}

// Copies the text as given, with its '&' marks and its tab. The return value leaves out the
// terminating zero.
W16_API short GetMenuString(HMENU handle, UINT item, LPSTR buffer, short size, UINT flags) {
    auto ref = find_item(handle, item, flags);
    if (!ref || !buffer || size <= 0) {
        // A failed lookup still leaves an empty string in a usable buffer, so the caller never
        // reads stale text.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    const MenuItem& found = ref->item();
    if (found.flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) {
        buffer[0] = 0;
        return 0;
    }
    // One byte is kept for the terminator: with size 5, "&Open" is cut to "&Ope" and 4 is
    // returned.
    size_t length = std::min(found.text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, found.text.data(), length);
    buffer[length] = 0;
    return static_cast<short>(length);
}

W16_API UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
    auto ref = find_item(handle, item, flags);
    if (!ref)
        return 0xFFFF;
    const MenuItem& found = ref->item();
    if (Menu* popup = popup_of(Session::current()->handles(), found)) {
        // The count has to fit the byte above the flags, so it stops at 255. A pop-up of 3 items
        // with only the pop-up bit set gives 0x0310.
        size_t count = std::min<size_t>(popup->items().size(), 0xFF);
        return static_cast<UINT>((count << 8) | (found.flags & 0xFF));
    }
    // A pop-up item whose menu is gone ends here too and reports its plain flags, without a count.
    return found.flags;
}

W16_API BOOL EnableMenuItem(HMENU handle, UINT item, UINT enable) {
    // `enable` does two jobs: its MF_BYPOSITION bit steers the lookup, and its grayed and disabled
    // bits become the new state.
    auto ref = find_item(handle, item, enable);
    if (!ref)
        return -1;
    uint16_t& state = ref->item().flags;
    // Read before the change. Going from grayed to disabled returns MF_GRAYED and stores
    // MF_DISABLED; 0 means the item was enabled, and -1 above means it was not found.
    BOOL previous = static_cast<BOOL>(state & (MF_GRAYED | MF_DISABLED));
    state = static_cast<uint16_t>((state & ~(MF_GRAYED | MF_DISABLED)) |
                                  (enable & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

W16_API BOOL CheckMenuItem(HMENU handle, UINT item, UINT check) {
    auto ref = find_item(handle, item, check);
    if (!ref)
        return -1;
    uint16_t& state = ref->item().flags;
    BOOL previous = static_cast<BOOL>(state & MF_CHECKED);
    // Only the check bit changes. The bar is not told of it, unlike in HiliteMenuItem; DrawMenuBar
    // does that.
    state = static_cast<uint16_t>((state & ~MF_CHECKED) | (check & MF_CHECKED));
    return previous;
}

W16_API HMENU GetSubMenu(HMENU handle, short position) {
    Menu* menu = find_menu(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items().size())
        return 0;
    // Gives 0 both for an item that opens nothing and for a pop-up destroyed on its own.
    Menu* popup = popup_of(Session::current()->handles(), menu->items()[position]);
    return popup ? popup->handle() : 0;
}

W16_API HMENU GetSystemMenu(HWND window, BOOL revert) {
    MenuState* state = menu_state();
    Window* w = find_window(window);
    if (!state || !w)
        return 0;
    // The test tells sweep which window handles still name a window. It runs on every call that
    // finds its window, reverting or not.
    state->sweep([](uint16_t hwnd) { return find_window(hwnd) != nullptr; });
    // Reverting hands back no menu; a later call without `revert` asks for one again.
    if (revert) {
        state->revert_system_menu(window);
        return 0;
    }
    return state->system_menu(window, system_menu_form(window), w->task());
}

W16_API BOOL SetMenu(HWND window, HMENU menu) {
    MenuState* state = menu_state();
    Window* w = find_window(window);
    // A child is refused because its identifier sits in the slot set_id writes, and a menu handle
    // would overwrite it.
    if (!state || !w || w->is_child())
        return FALSE;
    // A handle of 0 skips the check and leaves the window without a menu. The menu it had before
    // is not destroyed here.
    if (menu && !state->find(menu))
        return FALSE;
    // The window manager keeps a top-level window's menu where a child keeps its identifier.
    w->set_id(menu);
    menu_bar_changed(window);
    return TRUE;
}

W16_API HMENU GetMenu(HWND window) {
    Window* w = find_window(window);
    if (!w || w->is_child())
        return 0;
    // The window keeps a bare handle, which may outlive its menu, so it is looked up before being
    // handed out.
    return find_menu(w->menu()) ? w->menu() : 0;
}

W16_API void DrawMenuBar(HWND window) {
    if (IsWindow(window))
        menu_bar_changed(window);
}

W16_API BOOL HiliteMenuItem(HWND window, HMENU handle, UINT item, UINT hilite) {
    if (!IsWindow(window))
        return FALSE;
    auto ref = find_item(handle, item, hilite);
    if (!ref)
        return FALSE;
    uint16_t& state = ref->item().flags;
    // Sets or clears the highlight by whether `hilite` has MF_HILITE; its other bits serve only
    // the lookup.
    state = static_cast<uint16_t>((state & ~MF_HILITE) | (hilite & MF_HILITE));
    menu_bar_changed(window);
    return TRUE;
}

W16_API BOOL TrackPopupMenu(HMENU menu, UINT flags, short x, short y, short /*reserved*/,
                            HWND owner, const RECT* exclude) {
    if (!find_menu(menu) || !IsWindow(owner))
        return FALSE;
    TrackOptions options;
    // Right wins when both alignment bits are set, and left is what remains when neither is.
    options.alignment = (flags & TPM_RIGHTALIGN)    ? TrackAlignment::Right
                        : (flags & TPM_CENTERALIGN) ? TrackAlignment::Center
                                                    : TrackAlignment::Left;
    options.right_button = (flags & TPM_RIGHTBUTTON) != 0;
    // Without a rectangle the exclude fields keep the defaults of TrackOptions.
    if (exclude) {
        options.exclude_left = exclude->left;
        options.exclude_top = exclude->top;
        options.exclude_right = exclude->right;
        options.exclude_bottom = exclude->bottom;
    }
    return track_popup_menu(menu, owner, x, y, options) ? TRUE : FALSE;
}
