/*
 * Keeps the session's objects in 65536 owning slots indexed by the handle value itself, so a
 * lookup is one array access and no 16-bit value can be out of range. add puts an object in the
 * first free slot from the cursor on, find lends it and take moves it out. The live total and the
 * counts per kind change in add and take alone, so a slot must not be emptied in another way while
 * the table is in use.
 */
#include "kernel/handle_table.h"

#include "kernel/verify.h"

namespace w16 {

const char* to_string(HandleKind kind) {
    switch (kind) {
    case HandleKind::None:
        return "none";
    case HandleKind::Task:
        return "task";
    case HandleKind::Module:
        return "module";
    case HandleKind::Instance:
        return "instance";
    case HandleKind::GlobalMemory:
        return "global memory";
    case HandleKind::Window:
        return "window";
    case HandleKind::Menu:
        return "menu";
    case HandleKind::DeviceContext:
        return "device context";
    case HandleKind::Pen:
        return "pen";
    case HandleKind::Brush:
        return "brush";
    case HandleKind::Font:
        return "font";
    case HandleKind::Bitmap:
        return "bitmap";
    case HandleKind::Palette:
        return "palette";
    case HandleKind::Region:
        return "region";
    case HandleKind::MetaFile:
        return "metafile";
    case HandleKind::Icon:
        return "icon";
    case HandleKind::Cursor:
        return "cursor";
    case HandleKind::Resource:
        return "resource";
    case HandleKind::Count:
        break;
    }
    return "?";
}

HandleTable::HandleTable() : m_slots(0x10000) {}

HandleTable::~HandleTable() {
    // Later handles may refer to earlier ones; free them newest first.
    for (size_t i = m_slots.size(); i-- > 0;)
        m_slots[i].reset();
}

uint16_t HandleTable::add(std::unique_ptr<HandleObject> object) {
    VERIFY(object);
    VERIFY(object->kind() != HandleKind::None && object->kind() != HandleKind::Count);
    for (uint32_t tries = 0; tries < 0x10000; ++tries) {
        uint32_t value = m_cursor;
        // The cursor moves on even past a refused value and wraps from 0xFFFF to 0, so after
        // 0xFFFD the reserved values are passed over and 2 is tried next.
        m_cursor = (m_cursor + 1) & 0xFFFF;
        if (reserved(value) || m_slots[value])
            continue;
        // Set before the move below, which leaves object null.
        object->m_handle = static_cast<uint16_t>(value);
        ++m_per_kind[static_cast<size_t>(object->kind())];
        m_slots[value] = std::move(object);
        ++m_live;
        return static_cast<uint16_t>(value);
    }
    return 0;
}

HandleObject* HandleTable::find(uint16_t handle) const {
    return m_slots[handle].get();
}

// The emptied slot can be handed out again, while the object keeps its old handle number.
std::unique_ptr<HandleObject> HandleTable::take(uint16_t handle) {
    std::unique_ptr<HandleObject> object = std::move(m_slots[handle]);
    if (object) {
        --m_live;
        --m_per_kind[static_cast<size_t>(object->kind())];
    }
    return object;
}

size_t HandleTable::count(HandleKind kind) const {
    return m_per_kind[static_cast<size_t>(kind)];
}

// Scans the slots by index, so the result is in order of value, not of creation.
std::vector<uint16_t> HandleTable::handles_of(HandleKind kind) const {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i] && m_slots[i]->kind() == kind)
            out.push_back(static_cast<uint16_t>(i));
    return out;
}

} // namespace w16
