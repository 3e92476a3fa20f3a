// The session's handles. Every handle the API hands out is a 16-bit value naming one object of a
// known kind; one table per session holds them all, so a handle of the wrong kind or one already
// freed is refused by the lookup instead of reaching the wrong object. Values are handed out by a
// rotating cursor, so a freed value comes back only after the other 65531 have been used.
// The values 0, 1, 0xFFFE and 0xFFFF are never handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace w16 {

enum class HandleKind : uint8_t {
    None,
    Task,
    Module,
    Instance,
    GlobalMemory,
    Window,
    Menu,
    DeviceContext,
    Pen,
    Brush,
    Font,
    Bitmap,
    Palette,
    Region,
    MetaFile,
    Icon,
    Cursor,
    Resource,
    Count
};

const char* to_string(HandleKind kind);

// Base of every object a handle names. Its destructor must free only what the object itself
// holds: when a session ends, objects are destroyed after every subsystem has shut down.
class HandleObject {
public:
    virtual ~HandleObject() = default;
    virtual HandleKind kind() const = 0;
    uint16_t handle() const { return m_handle; }

private:
    friend class HandleTable;
    uint16_t m_handle = 0;
};

class HandleTable {
public:
    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes the object and returns its new handle, or 0 when every value is in use.
    [[nodiscard]] uint16_t add(std::unique_ptr<HandleObject> object);

    HandleObject* find(uint16_t handle) const;

    // The object of that handle when it is live and of T's kind (T::kKind), else null.
    template <class T> T* find_as(uint16_t handle) const {
        HandleObject* object = find(handle);
        if (!object || object->kind() != T::kKind)
            return nullptr;
        return static_cast<T*>(object);
    }

    // Removes the handle and hands the object back, or null when the handle is not live.
    std::unique_ptr<HandleObject> take(uint16_t handle);
    bool erase(uint16_t handle) { return take(handle) != nullptr; }

    size_t count(HandleKind kind) const;
    size_t count() const { return m_live; }
    std::vector<uint16_t> handles_of(HandleKind kind) const;

private:
    static bool reserved(uint32_t value) {
        return value == 0 || value == 1 || value == 0xFFFE || value == 0xFFFF;
    }

    std::vector<std::unique_ptr<HandleObject>> m_slots;
    uint32_t m_cursor = 2;
    size_t m_live = 0;
    size_t m_per_kind[static_cast<size_t>(HandleKind::Count)] = {};
};

} // namespace w16
