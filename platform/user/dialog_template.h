// A dialog template read from its Win16 bytes (a DIALOG resource, or a block a program built for
// DialogBoxIndirect). Every count and length is checked against the bytes that are really there;
// a template that runs short is refused whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kernel/result.h"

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

Result<DialogTemplate> parse_dialog_template(std::span<const uint8_t> bytes);

// The bytes of `dialog` in the layout parse_dialog_template reads; MessageBox builds its dialog
// this way, and tests build templates as a program would.
std::vector<uint8_t> encode_dialog_template(const DialogTemplate& dialog);

} // namespace w16::user
