// The host memory behind one heap block: a zero-filled range of a fixed capacity that is handed
// back to the host when the owner goes. Blocks of the global and local heaps keep their bytes in
// one of these, so a block above 64 KB is one flat range.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace w16 {

// Frees what calloc gave, or unmaps a large block's range (`mapped` is its length).
struct BlockRelease {
    size_t mapped = 0;
    void operator()(uint8_t* bytes) const {
        if (mapped)
            munmap(bytes, mapped);
        else
            std::free(bytes);
    }
};

class BlockMemory {
public:
    BlockMemory() = default;

    // A zero-filled range of `capacity` bytes (at least one byte is taken from the host, so a
    // valid range always has an address), or an empty object when the host has no memory left.
    static BlockMemory allocate(size_t capacity) {
        BlockMemory memory;
#if !defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer every block comes from the host's allocator, which it
        // watches for reads past the end.
        if (capacity >= kLargeBlock)
            return allocate_large(capacity);
#endif
        void* bytes = std::calloc(capacity ? capacity : 1, 1);
        if (!bytes)
            return memory;
        memory.m_bytes.reset(static_cast<uint8_t*>(bytes));
        memory.m_capacity = capacity;
        return memory;
    }

    uint8_t* data() const {
        return m_bytes.get();
    }
    size_t capacity() const {
        return m_capacity;
    }
    explicit operator bool() const {
        return m_bytes != nullptr;
    }
    bool contains(const void* address) const {
        auto* byte = static_cast<const uint8_t*>(address);
        return m_bytes && byte >= m_bytes.get() && byte < m_bytes.get() + m_capacity;
    }
    void reset() {
        m_bytes.reset();
        m_capacity = 0;
    }

private:
    // A picture of many megabytes is read into its block once, page by page: mapped in whole
    // huge pages it takes a few hundred page faults instead of thousands.
    static constexpr size_t kLargeBlock = size_t{4} << 20;
    static constexpr size_t kHugePage = size_t{2} << 20;

    static BlockMemory allocate_large(size_t capacity) {
        BlockMemory memory;
        size_t length = (capacity + kHugePage - 1) / kHugePage * kHugePage;
        // Mapped a huge page longer, so that the range can start on a huge page's boundary.
        void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return memory;
        auto start = reinterpret_cast<uintptr_t>(mapped);
        uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start)
            munmap(mapped, aligned - start);
        size_t tail = start + length + kHugePage - (aligned + length);
        if (tail)
            munmap(reinterpret_cast<void*>(aligned + length), tail);
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        memory.m_bytes = std::unique_ptr<uint8_t, BlockRelease>(reinterpret_cast<uint8_t*>(aligned),
                                                                BlockRelease{length});
        memory.m_capacity = capacity;
        return memory;
    }

    std::unique_ptr<uint8_t, BlockRelease> m_bytes;
    size_t m_capacity = 0;
};

} // namespace w16
