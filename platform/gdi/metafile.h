// Metafiles behind HMETAFILE handles, and the byte layout they share with files and the
// clipboard: an 18-byte header (type, header size 9, version 0x300, size in words, object count,
// largest record in words, parameter count) and records of (size in words, function, parameters),
// all little-endian words at any byte alignment.
//
// A memory metafile lives in a global block that it owns (SetMetaFileBits hands one over,
// GetMetaFileBits hands it back); the block belongs to no task, so a metafile given to the
// clipboard outlives its maker. A disk metafile keeps the bytes its file held when it was opened
// or written, and the file's DOS name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kernel/handle_table.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

inline constexpr uint32_t kMetaHeaderBytes = 18;
inline constexpr uint16_t kMetaHeaderWords = 9;
inline constexpr uint16_t kMetaVersion = 0x300;
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr uint16_t kMemoryMetaFile = 1;
inline constexpr uint16_t kDiskMetaFile = 2;
// A record's size and function words.
inline constexpr uint32_t kRecordHeadWords = 3;

inline uint16_t read_word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t read_dword(const uint8_t* p) {
    return read_word(p) | (static_cast<uint32_t>(read_word(p + 2)) << 16);
}
inline void write_word(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_dword(uint8_t* p, uint32_t v) {
    write_word(p, static_cast<uint16_t>(v));
    write_word(p + 2, static_cast<uint16_t>(v >> 16));
}

struct MetaHeader {
    uint16_t type = kMemoryMetaFile;
    uint16_t header_words = kMetaHeaderWords;
    uint16_t version = kMetaVersion;
    uint32_t size_words = kMetaHeaderWords;
    uint16_t objects = 0;
    uint32_t max_record = 0;
    uint16_t parameters = 0;

    // The header at the start of `bytes`; none when fewer than 18 bytes are there or they are
    // no metafile's header (type 1 or 2, header size 9 words, a size of at least the header).
    static std::optional<MetaHeader> read(std::span<const uint8_t> bytes);
    void write(uint8_t* out) const;
    // The bytes the header says the metafile takes, at most `available`.
    size_t extent(size_t available) const {
        uint64_t declared = uint64_t{size_words} * 2;
        return declared < available ? static_cast<size_t>(declared) : available;
    }
};

// One record: its function and its parameter words.
class MetaRecord {
public:
    MetaRecord() = default;
    MetaRecord(uint16_t function, std::span<const uint8_t> params)
        : m_function(function), m_params(params) {}

    uint16_t function() const { return m_function; }
    size_t words() const { return m_params.size() / 2; }
    std::span<const uint8_t> bytes() const { return m_params; }
    // Parameter word `i` (i < words()).
    uint16_t word(size_t i) const { return read_word(m_params.data() + 2 * i); }
    int16_t sword(size_t i) const { return static_cast<int16_t>(word(i)); }
    // The DWORD of words i and i + 1, low word first.
    uint32_t dword(size_t i) const { return read_dword(m_params.data() + 2 * i); }

private:
    uint16_t m_function = 0;
    std::span<const uint8_t> m_params;
};

// Walks the records of a metafile's bytes, header included, never past the header's size or
// the bytes there are.
class MetaRecordCursor {
public:
    enum class Step { Record, End, Malformed };

    explicit MetaRecordCursor(std::span<const uint8_t> metafile);
    bool valid() const { return m_header.has_value(); }
    const MetaHeader& header() const { return *m_header; }

    // The next record; End at META_EOF or where the bytes end between records; Malformed for
    // a record shorter than its own size and function, or one running past the end.
    Step next(MetaRecord& out);
    // Offset of the record next() returned last.
    size_t offset() const { return m_last; }

private:
    std::optional<MetaHeader> m_header;
    std::span<const uint8_t> m_bytes;
    size_t m_pos = kMetaHeaderBytes;
    size_t m_last = 0;
};

class MetaFileObject final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::MetaFile;
    HandleKind kind() const override { return kKind; }

    // A memory metafile over a global block it now owns.
    explicit MetaFileObject(uint16_t block) : m_block(block) {}
    // A disk metafile: the file's DOS name and its bytes.
    MetaFileObject(std::string dos_path, std::vector<uint8_t> bytes)
        : m_path(std::move(dos_path)), m_bytes(std::move(bytes)) {}

    bool is_disk() const { return m_block == 0; }
    uint16_t block() const { return m_block; }
    const std::string& path() const { return m_path; }

    // Calls `use` with the metafile's bytes (a memory metafile's block locked meanwhile), up
    // to the size its header gives; false, without calling it, when the block is gone.
    bool with_bytes(Session& session, const std::function<void(std::span<const uint8_t>)>& use);

    // Gives the block up (GetMetaFileBits): the object then holds nothing.
    uint16_t release_block() { return std::exchange(m_block, uint16_t{0}); }

private:
    uint16_t m_block = 0;
    std::string m_path;
    std::vector<uint8_t> m_bytes;
};

// The metafile behind `handle`, or null.
MetaFileObject* find_metafile(Session& session, uint16_t handle);
// A memory metafile of a new global block holding `bytes` (its header's type set to memory);
// 0 when memory or handles run out.
uint16_t make_memory_metafile(Session& session, std::span<const uint8_t> bytes);
// Frees a metafile and what it holds; false for a handle that is no metafile.
bool delete_metafile(Session& session, uint16_t handle);
// The metafile's bytes as a file holds them: its header's type set to disk.
std::vector<uint8_t> disk_image(std::span<const uint8_t> bytes);

} // namespace w16::gdi
