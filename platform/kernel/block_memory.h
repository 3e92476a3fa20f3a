// The host memory behind one heap block: a zero-filled range of a fixed capacity that is handed
// back to the host when the owner goes. Blocks of the global and local heaps keep their bytes in
// one of these, so a block above 64 KB is one flat range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace w16 {

class BlockMemory {
public:
    BlockMemory() = default;

    // A zero-filled range of `capacity` bytes (at least one byte is taken from the host, so a
    // valid range always has an address), or an empty object when the host has no memory left.
    static BlockMemory allocate(size_t capacity) {
        BlockMemory memory;
        void* bytes = std::calloc(capacity ? capacity : 1, 1);
        if (!bytes)
            return memory;
        memory.m_bytes.reset(static_cast<uint8_t*>(bytes));
        memory.m_capacity = capacity;
        return memory;
    }

    uint8_t* data() const { return m_bytes.get(); }
    size_t capacity() const { return m_capacity; }
    explicit operator bool() const { return m_bytes != nullptr; }
    bool contains(const void* address) const {
        auto* byte = static_cast<const uint8_t*>(address);
        return m_bytes && byte >= m_bytes.get() && byte < m_bytes.get() + m_capacity;
    }
    void reset() {
        m_bytes.reset();
        m_capacity = 0;
    }

private:
    struct Release {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Release> m_bytes;
    size_t m_capacity = 0;
};

} // namespace w16
