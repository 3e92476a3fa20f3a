/*
 * Splits a menu item's text into label, mnemonic and key hint, searches a tree of menus, and
 * builds items from raw flags and arguments. Pop-ups hang below items by handle, so a search
 * resolves each one through popup_of and the handle table before going down. A found item comes
 * back as a menu pointer plus an index, which holds only until that menu's list changes or the
 * menu is destroyed.
 */
#include "user/menu.h"

#include <string_view>

#include "user/controls/control_paint.h"

namespace w16::user {

namespace {

// The item's text before the tab, which the label and its mnemonic come from.
std::string_view before_tab(const std::string& text) {
    // With no tab, find gives npos and the whole text is kept. The view points into `text`, so it
    // must not outlive it.
    return std::string_view(text).substr(0, text.find('\t'));
}

} // namespace

std::string MenuItem::label() const {
    return strip_mnemonic(before_tab(text));
}

std::string MenuItem::hint() const {
    // "&Save\tCtrl+S" gives "Ctrl+S"; a text without a tab gives an empty hint.
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

char MenuItem::mnemonic() const {
    return mnemonic_of(before_tab(text));
}

void Menu::insert(size_t position, MenuItem item) {
    // Clamped because an iterator past end() would be undefined.
    if (position > m_items.size())
        position = m_items.size();
    m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(position), std::move(item));
}

Menu* popup_of(HandleTable& handles, const MenuItem& item) {
    if (!item.is_popup())
        return nullptr;
    // Null when the handle no longer names a menu; callers then treat the item as having nothing
    // below it.
    return handles.find_as<Menu>(item.id);
}

namespace {

// The depth bounds a menu tree that a careless program made circular.
constexpr int kMaxDepth = 16;

std::optional<MenuItemRef> find_by_command(HandleTable& handles, Menu& menu, uint16_t command,
                                           int depth) {
    // The menu searched first is depth 0, so menus down to depth 16 are looked at.
    if (depth > kMaxDepth)
        return std::nullopt;
    for (size_t i = 0; i < menu.items().size(); ++i) {
        MenuItem& item = menu.items()[i];
        // What lies below a pop-up item is searched before the item's own id is compared, so a
        // match inside wins over the pop-up's handle.
        if (Menu* popup = popup_of(handles, item)) {
            if (auto found = find_by_command(handles, *popup, command, depth + 1))
                return found;
        }
        if (item.id == command && !item.is_separator())
            return MenuItemRef{&menu, i};
    }
    return std::nullopt;
}

} // namespace

std::optional<MenuItemRef> find_menu_item(HandleTable& handles, Menu& menu, uint16_t key,
                                          Lookup lookup) {
    if (lookup == Lookup::ByPosition) {
        if (key >= menu.items().size())
            return std::nullopt;
        return MenuItemRef{&menu, key};
    }
    return find_by_command(handles, menu, key, 0);
}

MenuItem make_menu_item(uint16_t flags, uint16_t id, const char* new_item) {
    MenuItem item;
    // Drops the verbs: 0x0408 (by position, checked) is stored as 0x0008.
    item.flags = flags & menu_flags::kStored;
    item.id = id;
    // The separator test comes first, so it wins over the bitmap, owner-draw and pop-up bits.
    if (item.is_separator()) {
        // A separator is nothing but a line: it has no command, no text and no state.
        item.flags =
            menu_flags::kSeparator | (flags & (menu_flags::kMenuBreak | menu_flags::kMenuBarBreak));
        item.id = 0;
    } else if (flags & menu_flags::kBitmap) {
        // Here the pointer argument carries a handle in its low 16 bits and is never dereferenced.
        item.bitmap = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(new_item));
    } else if (flags & menu_flags::kOwnerDraw) {
        item.data = reinterpret_cast<uintptr_t>(new_item);
    } else if (new_item) {
        // The text is copied, so the caller's buffer may go afterwards; a null leaves the text
        // empty.
        item.text = new_item;
    }
    return item;
}

} // namespace w16::user
