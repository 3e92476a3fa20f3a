#include <gtest/gtest.h>

#include "user/dialog_template.h"
#include "w16/api_dialogs.h"

namespace w16::user {
namespace {

// The uninstall program's directory dialog, as a program would describe it.
DialogTemplate directory_dialog() {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dialog.x = 51;
    dialog.y = 32;
    dialog.cx = 213;
    dialog.cy = 79;
    dialog.caption = "Kestra Uninstall";
    dialog.point_size = 10;
    dialog.face = "System";
    DialogItemTemplate icon{
        14, 12, 16, 16, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_ICON, "STATIC", {"x_kestra", {}}, {}};
    DialogItemTemplate field{42,     39,
                             130,    12,
                             101,    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP,
                             "EDIT", {"c:\\windows\\kestra", {}},
                             {}};
    DialogItemTemplate ok{
        136,      58,         28, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        "BUTTON", {"OK", {}}, {}};
    dialog.items = {icon, field, ok};
    // A private class, its text an ordinal, with creation data.
    DialogItemTemplate& custom = dialog.items.emplace_back();
    custom.cx = 10;
    custom.cy = 10;
    custom.id = 7;
    custom.style = WS_CHILD;
    custom.class_name = "MyClass";
    custom.text.id = 300;
    custom.creation_data = {1, 2, 3};
    return dialog;
}

TEST(DialogTemplate, ReadsBackWhatWasWritten) {
    DialogTemplate original = directory_dialog();
    std::vector<uint8_t> bytes = encode_dialog_template(original);
    auto parsed = parse_dialog_template(bytes);
    ASSERT_TRUE(parsed);
    const DialogTemplate& d = parsed.value();
    EXPECT_EQ(d.style, original.style);
    EXPECT_EQ(d.cx, 213);
    EXPECT_EQ(d.caption, "Kestra Uninstall");
    EXPECT_EQ(d.point_size, 10);
    EXPECT_EQ(d.face, "System");
    ASSERT_EQ(d.items.size(), 4u);
    EXPECT_EQ(d.items[0].class_name, "STATIC");
    EXPECT_EQ(d.items[0].text.text, "x_kestra");
    EXPECT_EQ(d.items[1].class_name, "EDIT");
    EXPECT_EQ(d.items[1].id, 101);
    EXPECT_EQ(d.items[2].style & 0xF, static_cast<uint32_t>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(d.items[3].class_name, "MyClass");
    EXPECT_EQ(d.items[3].text.id, 300);
    EXPECT_EQ(d.items[3].creation_data, (std::vector<uint8_t>{1, 2, 3}));
    // The predefined classes travel as their one-byte codes.
    EXPECT_EQ(bytes.size(), 13u + 2 + 17 + 2 + 7 + 4 * 14 + (1 + 9 + 1) + (1 + 18 + 1) +
                                (1 + 3 + 1) + (8 + 3 + 1 + 3));
}

TEST(DialogTemplate, RefusesTemplatesThatRunShort) {
    std::vector<uint8_t> bytes = encode_dialog_template(directory_dialog());
    // Every cut short of the whole is refused, never read past its end.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::span<const uint8_t> cut(bytes.data(), size);
        EXPECT_FALSE(parse_dialog_template(cut)) << size;
    }
    std::vector<uint8_t> unknown = bytes;
    // The first item's class byte (after header, menu, class, caption, font) names no class.
    size_t first_class = 13 + 1 + 1 + 17 + 2 + 7 + 14;
    unknown[first_class] = 0x99;
    EXPECT_FALSE(parse_dialog_template(unknown));
}

} // namespace
} // namespace w16::user
