/*
 * Reads and writes metafile headers, steps through the records behind them, and makes and deletes
 * metafile objects in the session's handle table. MetaHeader::read() is the gate: a cursor walks
 * only bytes whose header it accepts, up to the declared size or the end of the bytes, whichever
 * comes first. A memory metafile's bytes sit in a global block reached under a lock, a disk
 * metafile's in a vector, and with_bytes() hides the difference.
 */
#include "gdi/metafile.h"

#include <algorithm>
#include <cstring>

#include "kernel/global_heap.h"
#include "kernel/session.h"

namespace w16::gdi {

std::optional<MetaHeader> MetaHeader::read(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMetaHeaderBytes)
        return std::nullopt;
    const uint8_t* p = bytes.data();
    MetaHeader h;
    h.type = read_word(p);
    h.header_words = read_word(p + 2);
    h.version = read_word(p + 4);
    h.size_words = read_dword(p + 6);
    h.objects = read_word(p + 10);
    h.max_record = read_dword(p + 12);
    h.parameters = read_word(p + 16);
    // The size counts the header itself: less is no metafile.
    if ((h.type != kMemoryMetaFile && h.type != kDiskMetaFile) ||
        h.header_words != kMetaHeaderWords || h.size_words < kMetaHeaderWords)
        return std::nullopt;
    return h;
}

void MetaHeader::write(uint8_t* out) const {
    write_word(out, type);
    write_word(out + 2, header_words);
    write_word(out + 4, version);
    write_dword(out + 6, size_words);
    write_word(out + 10, objects);
    write_dword(out + 12, max_record);
    write_word(out + 16, parameters);
}

MetaRecordCursor::MetaRecordCursor(std::span<const uint8_t> metafile)
    : m_header(MetaHeader::read(metafile)) {
    if (m_header)
        m_bytes = metafile.first(m_header->extent(metafile.size()));
}

MetaRecordCursor::Step MetaRecordCursor::next(MetaRecord& out) {
    if (!m_header)
        return Step::Malformed;
    // Set before any check, so offset() also tells where the walk stopped after End or Malformed.
    m_last = m_pos;
    size_t left = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
    if (left < kRecordHeadWords * 2)
        return Step::End; // the bytes end between records (an odd last byte is padding)
    const uint8_t* p = m_bytes.data() + m_pos;
    uint32_t size_words = read_dword(p);
    uint16_t function = read_word(p + 4);
    // Compared in words, since doubling a huge 32-bit size could overflow. With 20 bytes left, a
    // size of 10 words passes and 11 is Malformed.
    if (size_words < kRecordHeadWords || size_words > left / 2)
        return Step::Malformed;
    // Tested after the size, so an end record must itself claim at least 3 words.
    if (function == 0)
        return Step::End;
    // A view into the caller's bytes, not a copy, so the record is good only while they are. A
    // 5-word record has (5 - 3) * 2 = 4 parameter bytes.
    out = MetaRecord(function, m_bytes.subspan(m_pos + 6, (size_words - kRecordHeadWords) * 2));
    m_pos += size_t{size_words} * 2;
    return Step::Record;
}

bool MetaFileObject::with_bytes(Session& session,
                                const std::function<void(std::span<const uint8_t>)>& use) {
    if (is_disk()) {
        use(m_bytes);
        return true;
    }
    GlobalHeap& heap = session.component<GlobalHeap>();
    GlobalHeap::ScopedLock lock(heap, m_block);
    if (!lock)
        return false;
    // This is the whole block, which may be larger than the metafile in it; users clip it with
    // extent() or a cursor.
    use(std::span<const uint8_t>(lock.data(), heap.size(m_block)));
    return true;
}

MetaFileObject* find_metafile(Session& session, uint16_t handle) {
    return session.handles().find_as<MetaFileObject>(handle);
}

uint16_t make_memory_metafile(Session& session, std::span<const uint8_t> bytes) {
    GlobalHeap& heap = session.component<GlobalHeap>();
    Result<uint16_t> block = heap.allocate(
        0x0002 /* GMEM_MOVEABLE */, static_cast<uint32_t>(std::max<size_t>(bytes.size(), 1)));
    if (!block)
        return 0;
    {
        GlobalHeap::ScopedLock lock(heap, *block);
        std::memcpy(lock.data(), bytes.data(), bytes.size());
        if (bytes.size() >= 2)
            write_word(lock.data(), kMemoryMetaFile);
    }
    (void)heap.set_owner(*block, nullptr);
    // The object has no destructor that frees its block, so when no handle can be had the block is
    // freed here.
    uint16_t handle = session.handles().add(std::make_unique<MetaFileObject>(*block));
    if (!handle)
        (void)heap.free(*block, LockedBlocks::Free);
    return handle;
}

bool delete_metafile(Session& session, uint16_t handle) {
    if (!find_metafile(session, handle))
        return false;
    std::unique_ptr<HandleObject> object = session.handles().take(handle);
    auto& metafile = static_cast<MetaFileObject&>(*object);
    // A disk metafile has block 0, and so nothing to free in the global heap.
    if (uint16_t block = metafile.release_block())
        (void)session.component<GlobalHeap>().free(block, LockedBlocks::Free);
    return true;
}

std::vector<uint8_t> disk_image(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    if (image.size() >= 2)
        write_word(image.data(), kDiskMetaFile);
    return image;
}

} // namespace w16::gdi
