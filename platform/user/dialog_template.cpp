/*
 * Decodes the bytes of a Win16 dialog template into a DialogTemplate that owns all its data.
 * parse_dialog_template takes the fields strictly in stored order through one Reader, so the order
 * of its calls is the format and must stay in step with encode_dialog_template. Running out of
 * bytes is remembered by the Reader and turned into an error at the end.
 */
#include "user/dialog_template.h"

#include <cstring>

#include "w16/resource_formats.h"

namespace w16::user {

namespace {

// A forward cursor over bytes it does not own. Once set, the failure flag stays set, so a run of
// reads can be checked once afterwards.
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
        // Copied rather than cast, because fields in the packed stream need not be aligned. T must
        // have exactly the stored layout.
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

    // A mark byte is followed by a 16-bit id, so 05 00 after it gives id 5. Anything else is a
    // string, and a lone zero byte is an empty name.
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

} // namespace

Result<DialogTemplate> parse_dialog_template(std::span<const uint8_t> bytes) {
    Reader in(bytes);
    DialogTemplate dialog;
    auto header = in.read<W16DialogHeader>();
    dialog.style = header.style;
    // Stored as unsigned words but meant as signed: 0xFFFF becomes -1.
    dialog.x = static_cast<int16_t>(header.x);
    dialog.y = static_cast<int16_t>(header.y);
    dialog.cx = static_cast<int16_t>(header.cx);
    dialog.cy = static_cast<int16_t>(header.cy);
    dialog.menu = in.name();
    dialog.class_name = in.string();
    dialog.caption = in.string();
    // These two fields are present only with this style bit; reading them without it would shift
    // everything after.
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
        // Only peeked at, because below 0x80 this byte is the first character of a class name,
        // which string() must still read.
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
        // One byte holds the length, so an item carries at most 255 creation bytes; 0 means none
        // follow.
        uint8_t extra = in.read<uint8_t>();
        item.creation_data = in.bytes(extra);
        dialog.items.push_back(std::move(item));
    }
    // Items built from the zeros of failed reads may be in the list by now, so this test must come
    // before the dialog is returned.
    if (in.failed())
        return Error{ErrorCode::BadFormat, "dialog template runs short"};
    return dialog;
}

} // namespace w16::user
