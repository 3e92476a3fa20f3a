// A recording context's memory: the drawing calls made on a metafile context (CreateMetaFile)
// come here instead of drawing, each as one record of Win16's layout, and CloseMetaFile turns
// the records into a metafile. Objects selected into the context are recorded once each, as a
// record that makes them in a slot of the metafile's object table, and then by their slot; an
// object deleted while in the table is recorded as deleted and its slot is free again.
//
// The API's entries of GDI ask `recorder_of` first: a metafile context records and returns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "gdi/device_context.h"
#include "kernel/component_set.h"
#include "w16/api_dib.h"
#include "w16/api_metafile.h"

namespace w16::gdi {

class MetaFileRecorder final : public DcExtension {
public:
    // `file`: the DOS name of a disk metafile, empty for a memory metafile.
    MetaFileRecorder(Session& session, std::string file, const DcState& defaults);
    // Leaves the session's list of recording contexts.
    void on_delete(DeviceContext& dc) override;

    const std::string& file() const { return m_file; }

    // One record of `params` words; the calls' answer (TRUE), FALSE when the metafile would
    // grow past the largest block there can be.
    short record(uint16_t function, std::initializer_list<int> params);
    short record(uint16_t function, std::span<const uint16_t> params);
    short record_color(uint16_t function, uint32_t color);

    // SelectObject: the object's slot (made first when it has none; a pattern brush as a DIB
    // pattern brush) is selected. The answer is the object of that kind selected before, 0 for
    // what SelectObject cannot record (bitmaps, regions, palettes).
    uint16_t select_object(uint16_t handle);
    // SelectPalette: the palette's slot (made first when it has none) is selected; the context
    // itself holds no palette, so the program can delete it whenever it likes. The answer is
    // the palette selected before.
    uint16_t select_palette(uint16_t handle);
    // DeleteObject of an object in the table.
    void object_deleted(uint16_t handle);

    // USER's rectangle fills, recorded as the brush's selection around pattern blits, as
    // they fill: the previous brush is selected again afterwards.
    short fill_rect(const RECT* rect, uint16_t brush);
    short frame_rect(const RECT* rect, uint16_t brush);

    // BitBlt and StretchBlt: a blit with a source records the source's whole bitmap as a
    // 24-bit DIB; one without records a pattern blit. FALSE for a source that is no memory
    // context with a bitmap.
    short stretch_blt(short x, short y, short width, short height, uint16_t source, short x_src,
                      short y_src, short width_src, short height_src, DWORD rop);

    short text_out(short x, short y, const char* text, short count);
    short ext_text_out(short x, short y, UINT options, const RECT* rect, const char* text,
                       UINT count, const short* dx);
    short poly(uint16_t function, const POINT* points, short count);
    short poly_polygon(const POINT* points, const short* counts, short polygons);
    // The DIB calls: the record holds the header, the colour table and the pixels the call
    // reads; 0 for a DIB the DIB functions would refuse.
    short stretch_dib(short x, short y, short cx, short cy, short x_src, short y_src, short cx_src,
                      short cy_src, const void* bits, const BITMAPINFO* info, UINT usage,
                      DWORD rop);
    short set_dib_to_device(short x, short y, short cx, short cy, short x_src, short y_src,
                            UINT start_scan, UINT scan_lines, const void* bits,
                            const BITMAPINFO* info, UINT usage);

    // The metafile's bytes: header, records and META_EOF. `type` is the header's type.
    std::vector<uint8_t> finish(uint16_t type) const;

private:
    int slot_of(uint16_t handle) const;
    // The slot of `handle`, recorded first as `function` with `params` when it has none; -1
    // when the record cannot be made.
    int slot_made(uint16_t handle, uint16_t function, std::span<const uint16_t> params);
    short record_dib(uint16_t function, std::vector<uint16_t> params, const BITMAPINFO* info,
                     const void* bits, UINT usage, int64_t scans);

    Session& m_session;
    std::string m_file;
    std::vector<uint8_t> m_records;
    uint32_t m_max_record = 3;
    bool m_overflow = false;
    std::vector<uint16_t> m_table; // object handles by slot, 0 for a free slot
    size_t m_table_high = 0;
    uint16_t m_current[4] = {}; // pen, brush, font, palette
};

// The words of a DWORD parameter, low word first in a record.
inline int meta_low(uint32_t v) {
    return static_cast<int>(v & 0xFFFF);
}
inline int meta_high(uint32_t v) {
    return static_cast<int>(v >> 16);
}

// The recorder of a metafile context, null for any other handle.
MetaFileRecorder* recorder_of(uint16_t hdc);
// Tells every recording context that holds `handle` in its table that it is deleted.
void metafile_object_deleted(Session& session, uint16_t handle);

// The recording contexts of a session.
class MetaFileRecorders final : public Component {
public:
    explicit MetaFileRecorders(Session&) {}
    std::vector<MetaFileRecorder*>& list() { return m_list; }

private:
    std::vector<MetaFileRecorder*> m_list;
};

} // namespace w16::gdi
