// A menu: a bar or a pop-up, a list of items, each a command, a separator or a pop-up of its
// own. Items refer to their pop-ups by handle, as Win16 did, so a pop-up destroyed on its own
// leaves a dead reference behind that every walk skips instead of following.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/handle_table.h"

namespace w16 {

class Task;

namespace user {

// The item bits as the API stores and reports them.
namespace menu_flags {
constexpr uint16_t kGrayed = 0x0001;
constexpr uint16_t kDisabled = 0x0002;
constexpr uint16_t kBitmap = 0x0004;
constexpr uint16_t kChecked = 0x0008;
constexpr uint16_t kPopup = 0x0010;
constexpr uint16_t kMenuBarBreak = 0x0020;
constexpr uint16_t kMenuBreak = 0x0040;
constexpr uint16_t kHilite = 0x0080;
constexpr uint16_t kOwnerDraw = 0x0100;
constexpr uint16_t kByPosition = 0x0400;
constexpr uint16_t kSeparator = 0x0800;
constexpr uint16_t kHelp = 0x4000;
// What an item keeps of the flags it was given (the rest are verbs: by position, append...).
constexpr uint16_t kStored = kGrayed | kDisabled | kBitmap | kChecked | kPopup | kMenuBarBreak |
                             kMenuBreak | kHilite | kOwnerDraw | kSeparator | kHelp;
} // namespace menu_flags

enum class Lookup { ByCommand, ByPosition };

struct MenuItem {
    uint16_t flags = 0;
    uint16_t id = 0;     // the command, or the pop-up's handle when kPopup is set
    std::string text;    // as given: '&' marks the mnemonic, a tab starts the key hint
    uint16_t bitmap = 0; // kBitmap: the bitmap drawn in place of a text
    uintptr_t data = 0;  // kOwnerDraw: the owner's value

    bool is_separator() const { return (flags & menu_flags::kSeparator) != 0; }
    bool is_popup() const { return (flags & menu_flags::kPopup) != 0; }
    bool is_inactive() const {
        return (flags & (menu_flags::kGrayed | menu_flags::kDisabled)) != 0;
    }
    // The text before the tab with every mnemonic marker removed ("&&" is a literal '&').
    std::string label() const;
    // The text after the tab, or empty.
    std::string hint() const;
    // The mnemonic in upper case, or 0.
    char mnemonic() const;
};

class Menu final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Menu;
    HandleKind kind() const override { return kKind; }

    explicit Menu(Task* owner) : m_owner(owner) {}

    Task* owner() const { return m_owner; }
    // A window's system menu: its choices arrive as WM_SYSCOMMAND.
    bool is_system() const { return m_system; }
    void set_system(bool system) { m_system = system; }

    std::vector<MenuItem>& items() { return m_items; }
    const std::vector<MenuItem>& items() const { return m_items; }

    // Inserts before `position`; a position past the end appends.
    void insert(size_t position, MenuItem item);

private:
    Task* m_owner;
    bool m_system = false;
    std::vector<MenuItem> m_items;
};

// Where an item lives: the menu that holds it (perhaps a pop-up below the one searched) and its
// position there.
struct MenuItemRef {
    Menu* menu;
    size_t position;
    MenuItem& item() const { return menu->items()[position]; }
};

// Finds an item by position in `menu` itself, or by command in `menu` and every pop-up below it,
// depth first, as the API's MF_BYCOMMAND does. A pop-up item matches the command equal to its
// pop-up's handle.
std::optional<MenuItemRef> find_menu_item(HandleTable& handles, Menu& menu, uint16_t key,
                                          Lookup lookup);

// The pop-up an item opens, when it is a pop-up item whose menu still lives.
Menu* popup_of(HandleTable& handles, const MenuItem& item);

// Builds an item from the API's flags, id and new-item argument (a text, a bitmap handle or the
// owner-draw value, by the flags).
MenuItem make_menu_item(uint16_t flags, uint16_t id, const char* new_item);

} // namespace user
} // namespace w16
