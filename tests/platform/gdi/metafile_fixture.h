// A GDI session on a fresh session folder (so metafiles can go to files on drive C:), with the
// display configured, and a check at the end that nothing was left behind: no GDI object, device
// context, metafile or global block. Also a builder of metafile bytes from records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/metafile.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "session/session_folder.h"

namespace w16::gdi::testing {

class MetaFileTest : public ::testing::Test {
protected:
    MetaFileTest() {
        EXPECT_TRUE(session.component<Display>().configure(DisplayKind::Svga, 640, 480).ok());
    }
    ~MetaFileTest() override {
        for (HandleKind kind : {HandleKind::Pen, HandleKind::Brush, HandleKind::Font,
                                HandleKind::Bitmap, HandleKind::Palette, HandleKind::Region})
            EXPECT_EQ(count_live_objects(session, kind), 0u) << "leaked " << to_string(kind);
        EXPECT_EQ(session.handles().count(HandleKind::DeviceContext), 0u) << "leaked a DC";
        EXPECT_EQ(session.handles().count(HandleKind::MetaFile), 0u) << "leaked a metafile";
        EXPECT_EQ(session.component<GlobalHeap>().live_count(), 0u) << "leaked a global block";
    }

    std::filesystem::path host(const std::string& relative_to_c) const {
        return folder.drive_c() / relative_to_c;
    }
    void put(const std::string& relative_to_c, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(host(relative_to_c), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> contents(const std::string& relative_to_c) const {
        std::ifstream in(host(relative_to_c), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    TempSessionFolder folder = make_temp_session_folder();
    Session session{folder.path()};
    SessionScope scope{session};
};

// One record as words: function, then parameters; its size is worked out.
struct RecordWords {
    uint16_t function;
    std::vector<uint16_t> params;
};

// A memory metafile's bytes of `records` and a META_EOF, with a correct header.
inline std::vector<uint8_t> metafile_bytes(std::initializer_list<RecordWords> records,
                                           uint16_t objects = 0) {
    std::vector<uint8_t> out(kMetaHeaderBytes);
    uint32_t max_record = 3;
    auto word = [&](uint16_t w) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    };
    auto record = [&](uint16_t function, const std::vector<uint16_t>& params) {
        uint32_t size = static_cast<uint32_t>(3 + params.size());
        max_record = std::max(max_record, size);
        word(static_cast<uint16_t>(size));
        word(static_cast<uint16_t>(size >> 16));
        word(function);
        for (uint16_t p : params)
            word(p);
    };
    for (const RecordWords& r : records)
        record(r.function, r.params);
    record(0, {});
    MetaHeader header;
    header.size_words = static_cast<uint32_t>(out.size() / 2);
    header.objects = objects;
    header.max_record = max_record;
    header.write(out.data());
    return out;
}

} // namespace w16::gdi::testing
