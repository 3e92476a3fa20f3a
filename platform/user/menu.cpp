#include "user/menu.h"

#include <cctype>

namespace w16::user {

std::string MenuItem::label() const {
    std::string out;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string MenuItem::hint() const {
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

char MenuItem::mnemonic() const {
    for (size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

void Menu::insert(size_t position, MenuItem item) {
    if (position > m_items.size())
        position = m_items.size();
    m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(position), std::move(item));
}

Menu* popup_of(HandleTable& handles, const MenuItem& item) {
    if (!item.is_popup())
        return nullptr;
    return handles.find_as<Menu>(item.id);
}

namespace {

// The depth bounds a menu tree that a careless program made circular.
constexpr int kMaxDepth = 16;

std::optional<MenuItemRef> find_by_command(HandleTable& handles, Menu& menu, uint16_t command,
                                           int depth) {
    if (depth > kMaxDepth)
        return std::nullopt;
    for (size_t i = 0; i < menu.items().size(); ++i) {
        MenuItem& item = menu.items()[i];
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
    item.flags = flags & menu_flags::kStored;
    item.id = id;
    if (item.is_separator()) {
        // A separator is nothing but a line: it has no command, no text and no state.
        item.flags =
            menu_flags::kSeparator | (flags & (menu_flags::kMenuBreak | menu_flags::kMenuBarBreak));
        item.id = 0;
    } else if (flags & menu_flags::kBitmap) {
        item.bitmap = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(new_item));
    } else if (flags & menu_flags::kOwnerDraw) {
        item.data = reinterpret_cast<uintptr_t>(new_item);
    } else if (new_item) {
        item.text = new_item;
    }
    return item;
}

} // namespace w16::user
