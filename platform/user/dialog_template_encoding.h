// A dialog template and the bytes it is written as: the layout of a compiled DIALOG resource,
// which DialogBoxIndirect also takes. This one writer serves every template the platform builds
// (MessageBox's, the common dialogs', the Print To File prompt's) and the resource compiler, so a
// change to the layout reaches them all. It needs nothing but the resource layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "w16/resource_formats.h"

namespace w16::user {

// A name given as a string or as a 16-bit resource id.
struct TemplateName {
    std::string text;
    std::optional<uint16_t> id;
    bool empty() const { return text.empty() && !id; }
};

struct DialogItemTemplate {
    int16_t x = 0, y = 0, cx = 0, cy = 0; // dialog units
    uint16_t id = 0;
    uint32_t style = 0;
    std::string class_name; // "BUTTON", "EDIT"... for the predefined classes
    TemplateName text;
    std::vector<uint8_t> creation_data;
};

struct DialogTemplate {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    std::string class_name; // empty: the dialog class
    std::string caption;
    uint16_t point_size = 0; // with DS_SETFONT
    std::string face;
    std::vector<DialogItemTemplate> items;
};

constexpr uint32_t kDsSetFont = 0x40;

// An item as the platform's own templates hold them: a visible child (WS_CHILD | WS_VISIBLE
// besides `style`) with no creation bytes.
inline DialogItemTemplate visible_item(int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id,
                                       uint32_t style, const char* class_name, const char* text) {
    constexpr uint32_t kChildVisible = 0x40000000 | 0x10000000;
    DialogItemTemplate item;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    item.style = style | kChildVisible;
    item.class_name = class_name;
    item.text.text = text;
    return item;
}

// The predefined control classes a template names by one byte, and their names.
inline const char* predefined_class(uint8_t code) {
    switch (code) {
    case W16_DIALOG_CLASS_BUTTON:
        return "BUTTON";
    case W16_DIALOG_CLASS_EDIT:
        return "EDIT";
    case W16_DIALOG_CLASS_STATIC:
        return "STATIC";
    case W16_DIALOG_CLASS_LISTBOX:
        return "LISTBOX";
    case W16_DIALOG_CLASS_SCROLLBAR:
        return "SCROLLBAR";
    case W16_DIALOG_CLASS_COMBOBOX:
        return "COMBOBOX";
    default:
        return nullptr;
    }
}

namespace template_bytes {

inline void put(std::vector<uint8_t>& out, const void* data, size_t size) {
    if (size == 0) // an empty block may come with no storage behind it
        return;
    size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

inline void put_string(std::vector<uint8_t>& out, const std::string& text) {
    put(out, text.c_str(), text.size() + 1);
}

inline void put_name(std::vector<uint8_t>& out, const TemplateName& name) {
    if (name.id) {
        out.push_back(W16_RESOURCE_ORDINAL_MARK);
        uint16_t id = *name.id;
        put(out, &id, 2);
    } else {
        put_string(out, name.text);
    }
}

// The byte of a predefined class, given in upper case; 0 for any other class.
inline uint8_t class_code(const std::string& name) {
    for (uint8_t code = W16_DIALOG_CLASS_BUTTON; code <= W16_DIALOG_CLASS_COMBOBOX; ++code)
        if (name == predefined_class(code))
            return code;
    return 0;
}

} // namespace template_bytes

// The bytes of `dialog`. A template holds at most 255 items: the caller keeps to that.
inline std::vector<uint8_t> encode_dialog_template(const DialogTemplate& dialog) {
    using namespace template_bytes;
    std::vector<uint8_t> out;
    W16DialogHeader header{dialog.style,
                           static_cast<BYTE>(dialog.items.size()),
                           static_cast<WORD>(dialog.x),
                           static_cast<WORD>(dialog.y),
                           static_cast<WORD>(dialog.cx),
                           static_cast<WORD>(dialog.cy)};
    put(out, &header, sizeof header);
    put_name(out, dialog.menu);
    put_string(out, dialog.class_name);
    put_string(out, dialog.caption);
    if (dialog.style & kDsSetFont) {
        put(out, &dialog.point_size, 2);
        put_string(out, dialog.face);
    }
    for (const DialogItemTemplate& item : dialog.items) {
        W16DialogItemHeader item_header{static_cast<WORD>(item.x),
                                        static_cast<WORD>(item.y),
                                        static_cast<WORD>(item.cx),
                                        static_cast<WORD>(item.cy),
                                        item.id,
                                        item.style};
        put(out, &item_header, sizeof item_header);
        if (uint8_t code = class_code(item.class_name))
            out.push_back(code);
        else
            put_string(out, item.class_name);
        put_name(out, item.text);
        out.push_back(static_cast<uint8_t>(item.creation_data.size()));
        put(out, item.creation_data.data(), item.creation_data.size());
    }
    return out;
}

} // namespace w16::user
