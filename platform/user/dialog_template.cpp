#include "user/dialog_template.h"

#include <cstring>

#include "w16/resource_formats.h"

namespace w16::user {

namespace {

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool failed() const { return m_failed; }

    template <class T> T read() {
        T value{};
        if (m_position + sizeof(T) > m_bytes.size()) {
            m_failed = true;
            m_position = m_bytes.size();
            return value;
        }
        std::memcpy(&value, m_bytes.data() + m_position, sizeof(T));
        m_position += sizeof(T);
        return value;
    }

    uint8_t peek() {
        if (m_position >= m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        return m_bytes[m_position];
    }

    std::string string() {
        std::string out;
        while (true) {
            if (m_position >= m_bytes.size()) {
                m_failed = true;
                return out;
            }
            char c = static_cast<char>(m_bytes[m_position++]);
            if (c == 0)
                return out;
            out += c;
        }
    }

    TemplateName name() {
        TemplateName result;
        if (peek() == W16_RESOURCE_ORDINAL_MARK) {
            read<uint8_t>();
            result.id = read<uint16_t>();
        } else {
            result.text = string();
        }
        return result;
    }

    std::vector<uint8_t> bytes(size_t count) {
        if (m_position + count > m_bytes.size()) {
            m_failed = true;
            m_position = m_bytes.size();
            return {};
        }
        std::vector<uint8_t> out(m_bytes.begin() + static_cast<ptrdiff_t>(m_position),
                                 m_bytes.begin() + static_cast<ptrdiff_t>(m_position + count));
        m_position += count;
        return out;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
    bool m_failed = false;
};

const char* predefined_class(uint8_t code) {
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

} // namespace

Result<DialogTemplate> parse_dialog_template(std::span<const uint8_t> bytes) {
    Reader in(bytes);
    DialogTemplate dialog;
    auto header = in.read<W16DialogHeader>();
    dialog.style = header.style;
    dialog.x = static_cast<int16_t>(header.x);
    dialog.y = static_cast<int16_t>(header.y);
    dialog.cx = static_cast<int16_t>(header.cx);
    dialog.cy = static_cast<int16_t>(header.cy);
    dialog.menu = in.name();
    dialog.class_name = in.string();
    dialog.caption = in.string();
    if (dialog.style & kDsSetFont) {
        dialog.point_size = in.read<uint16_t>();
        dialog.face = in.string();
    }
    for (int i = 0; i < header.item_count && !in.failed(); ++i) {
        DialogItemTemplate item;
        auto item_header = in.read<W16DialogItemHeader>();
        item.x = static_cast<int16_t>(item_header.x);
        item.y = static_cast<int16_t>(item_header.y);
        item.cx = static_cast<int16_t>(item_header.cx);
        item.cy = static_cast<int16_t>(item_header.cy);
        item.id = item_header.id;
        item.style = item_header.style;
        uint8_t first = in.peek();
        if (first >= 0x80) {
            in.read<uint8_t>();
            const char* name = predefined_class(first);
            if (!name)
                return Error{ErrorCode::BadFormat, "unknown predefined dialog class"};
            item.class_name = name;
        } else {
            item.class_name = in.string();
        }
        item.text = in.name();
        uint8_t extra = in.read<uint8_t>();
        item.creation_data = in.bytes(extra);
        dialog.items.push_back(std::move(item));
    }
    if (in.failed())
        return Error{ErrorCode::BadFormat, "dialog template runs short"};
    return dialog;
}

namespace {

void put_bytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    if (size == 0) // an empty block may come with no storage behind it
        return;
    size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

void put_string(std::vector<uint8_t>& out, const std::string& text) {
    put_bytes(out, text.c_str(), text.size() + 1);
}

void put_name(std::vector<uint8_t>& out, const TemplateName& name) {
    if (name.id) {
        out.push_back(W16_RESOURCE_ORDINAL_MARK);
        uint16_t id = *name.id;
        put_bytes(out, &id, 2);
    } else {
        put_string(out, name.text);
    }
}

uint8_t class_code(const std::string& name) {
    static constexpr uint8_t kCodes[] = {W16_DIALOG_CLASS_BUTTON,    W16_DIALOG_CLASS_EDIT,
                                         W16_DIALOG_CLASS_STATIC,    W16_DIALOG_CLASS_LISTBOX,
                                         W16_DIALOG_CLASS_SCROLLBAR, W16_DIALOG_CLASS_COMBOBOX};
    for (uint8_t code : kCodes) {
        if (name == predefined_class(code))
            return code;
    }
    return 0;
}

} // namespace

std::vector<uint8_t> encode_dialog_template(const DialogTemplate& dialog) {
    std::vector<uint8_t> out;
    W16DialogHeader header{dialog.style,
                           static_cast<BYTE>(dialog.items.size()),
                           static_cast<WORD>(dialog.x),
                           static_cast<WORD>(dialog.y),
                           static_cast<WORD>(dialog.cx),
                           static_cast<WORD>(dialog.cy)};
    put_bytes(out, &header, sizeof header);
    put_name(out, dialog.menu);
    put_string(out, dialog.class_name);
    put_string(out, dialog.caption);
    if (dialog.style & kDsSetFont) {
        put_bytes(out, &dialog.point_size, 2);
        put_string(out, dialog.face);
    }
    for (const DialogItemTemplate& item : dialog.items) {
        W16DialogItemHeader item_header{static_cast<WORD>(item.x),
                                        static_cast<WORD>(item.y),
                                        static_cast<WORD>(item.cx),
                                        static_cast<WORD>(item.cy),
                                        item.id,
                                        item.style};
        put_bytes(out, &item_header, sizeof item_header);
        if (uint8_t code = class_code(item.class_name))
            out.push_back(code);
        else
            put_string(out, item.class_name);
        put_name(out, item.text);
        out.push_back(static_cast<uint8_t>(item.creation_data.size()));
        put_bytes(out, item.creation_data.data(), item.creation_data.size());
    }
    return out;
}

} // namespace w16::user
