/*
 * Turns drawing calls into metafile records appended to one byte buffer, which starts with room
 * for the header. The drawing methods pack their parameters as 16-bit words, mostly in the reverse
 * order of the call, and hand them to record(), which writes the record head and enforces the size
 * limit. Objects are written when first selected, and m_table mirrors the player's object table so
 * that later records can name them by slot. The session's recorder list passes object deletions to
 * the recorders, which free the slots. finish() copies the buffer, adds the end record and fills
 * in the header.
 */
#include "gdi/metafile_recorder.h"

#include <algorithm>
#include <cstring>

#include "gdi/dib_format.h"
#include "gdi/gdi_object.h"
#include "gdi/metafile.h"
#include "gdi/metafile_player.h"
#include "gdi/raster.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/verify.h"
#include "windows.h"

namespace w16::gdi {

namespace {

uint16_t lo(uint32_t v) {
    return static_cast<uint16_t>(v);
}
uint16_t hi(uint32_t v) {
    return static_cast<uint16_t>(v >> 16);
}

// `bytes` as words, the last one padded with a zero byte.
void append_bytes(std::vector<uint16_t>& words, const void* bytes, size_t count) {
    // Rounds up to whole words: 3 bytes take 2 words, and the fourth byte keeps the zero from the
    // resize.
    size_t at = words.size();
    words.resize(at + (count + 1) / 2, 0);
    // Callers may pass a null pointer with a count of 0, which memcpy must not be given.
    if (count)
        std::memcpy(words.data() + at, bytes, count);
}

// The index of a kind in m_current, whose order the constructor sets; -1 for a kind that has no
// place there.
int kind_slot(HandleKind kind) {
    switch (kind) {
    case HandleKind::Pen:
        return 0;
    case HandleKind::Brush:
        return 1;
    case HandleKind::Font:
        return 2;
    case HandleKind::Palette:
        return 3;
    default:
        return -1;
    }
}

// A pattern brush's 8x8 pixels as a packed DIB, rows bottom first. A monochrome pattern is a
// 1-bit DIB whose colour table is black and white: the player makes a monochrome brush of it
// again, which draws in the playing context's text and background colours. Any other pattern
// is a 24-bit DIB of its pixels' colours.
std::vector<uint8_t> pattern_dib(const BrushObject& brush) {
    const Surface& pattern = brush.pattern_surface();
    constexpr int kSide = 8;
    const bool mono = pattern.format() == PixelFormat::Mono1;
    const uint16_t bits = mono ? 1 : 24;
    // DIB rows are padded to 4 bytes, so a monochrome row takes 4 bytes and a 24-bit row 24. The
    // whole DIB is then 40 + 8 + 32 = 80 bytes or 40 + 192 = 232.
    const size_t table = mono ? 8 : 0, row = DibFormat::row_size_for(kSide, bits);
    std::vector<uint8_t> dib(40 + table + row * kSide, 0);
    BITMAPINFOHEADER header{40, kSide, kSide, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    // Entry 0 of the colour table, at bytes 40 to 43, stays black from the zero fill.
    if (mono)
        std::memset(dib.data() + 44, 0xFF, 3); // entry 1: white
    // A pattern larger than 8x8 is cropped; a smaller one leaves the remaining pixels zero.
    for (int y = 0; y < kSide && y < pattern.height(); ++y) {
        uint8_t* out = dib.data() + 40 + table + static_cast<size_t>(kSide - 1 - y) * row;
        for (int x = 0; x < kSide && x < pattern.width(); ++x) {
            if (mono) {
                // The leftmost pixel is the highest bit: x = 0 sets 0x80, x = 7 sets 0x01.
                if (pattern.get(x, y))
                    out[0] |= static_cast<uint8_t>(0x80 >> x);
                continue;
            }
            Rgb c = pixel_to_rgb(pattern.format(), brush.pattern_colors(), pattern.get(x, y));
            // A 24-bit DIB stores blue first.
            out[3 * x] = c.b;
            out[3 * x + 1] = c.g;
            out[3 * x + 2] = c.r;
        }
    }
    return dib;
}

} // namespace

// The header's bytes are reserved now and filled in by finish(). The default objects are noted as
// selected but not recorded, so the first selection of each kind has a previous handle to return.
MetaFileRecorder::MetaFileRecorder(Session& session, std::string file, const DcState& defaults)
    : m_session(session), m_file(std::move(file)) {
    m_records.resize(kMetaHeaderBytes);
    m_current[0] = defaults.pen;
    m_current[1] = defaults.brush;
    m_current[2] = defaults.font;
    m_current[3] = defaults.palette;
    m_session.component<MetaFileRecorders>().list().push_back(this);
}

// Takes the recorder off the session's list; otherwise metafile_object_deleted would go on calling
// through its pointer after it is gone.
void MetaFileRecorder::on_delete(DeviceContext&) {
    auto& list = m_session.component<MetaFileRecorders>().list();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Keeps the low 16 bits of each value, so -1 is written as 0xFFFF.
short MetaFileRecorder::record(uint16_t function, std::initializer_list<int> params) {
    std::vector<uint16_t> words;
    words.reserve(params.size());
    for (int p : params)
        words.push_back(static_cast<uint16_t>(p));
    return record(function, words);
}

// Appends one record: its size in words as a dword, the function number, then the parameters. The
// size counts the head too, so a record with one parameter is 4 words, or 8 bytes.
short MetaFileRecorder::record(uint16_t function, std::span<const uint16_t> params) {
    // What is recorded must play: every record holds at least its function's fixed words.
    const MetaFunction* known = find_meta_function(function);
    VERIFY(known && params.size() >= known->fixed_words);
    uint64_t size_words = kRecordHeadWords + params.size();
    // The 6 bytes are kept free for the end record that finish() adds. Once a record does not fit,
    // later ones are refused as well, even small ones, so the recording stays an unbroken run of
    // the first calls.
    if (m_overflow || m_records.size() + 2 * size_words + 6 > GlobalHeap::kMaxBlockSize) {
        m_overflow = true;
        return FALSE;
    }
    size_t at = m_records.size();
    m_records.resize(at + 2 * size_words);
    // Taken after the resize, which may move the buffer.
    uint8_t* p = m_records.data() + at;
    write_dword(p, static_cast<uint32_t>(size_words));
    write_word(p + 4, function);
    for (size_t i = 0; i < params.size(); ++i)
        write_word(p + 6 + 2 * i, params[i]);
    m_max_record = std::max(m_max_record, static_cast<uint32_t>(size_words));
    return TRUE;
}

short MetaFileRecorder::record_color(uint16_t function, uint32_t color) {
    return record(function, {lo(color), hi(color)});
}

// `handle` must not be 0, since 0 marks a free slot and would be found as one.
int MetaFileRecorder::slot_of(uint16_t handle) const {
    auto it = std::find(m_table.begin(), m_table.end(), handle);
    return it == m_table.end() ? -1 : static_cast<int>(it - m_table.begin());
}

// Returns the slot of an object, recording its creation if it has none yet. `params` are ignored
// when the object already has a slot, so callers may leave them empty then. On a refused record
// the table stays unchanged.
int MetaFileRecorder::slot_made(uint16_t handle, uint16_t function,
                                std::span<const uint16_t> params) {
    if (int slot = slot_of(handle); slot >= 0)
        return slot;
    if (!record(function, params))
        return -1;
    // The player puts a new object in the first free slot: so does the table here.
    auto free_slot = std::find(m_table.begin(), m_table.end(), uint16_t{0});
    // With a table of {A, 0, C} a new object takes slot 1; with no zero in it, slot 3. Any other
    // choice would make later select and delete records name the wrong object when played.
    if (free_slot != m_table.end()) {
        *free_slot = handle;
        return static_cast<int>(free_slot - m_table.begin());
    }
    m_table.push_back(handle);
    // Deleted objects leave a zero behind instead of shortening the table, so this is the most
    // slots in use at once, which the header gives as the size of the player's table.
    m_table_high = std::max(m_table_high, m_table.size());
    return static_cast<int>(m_table.size() - 1);
}

// Records the selection and returns the handle selected before, or 0 on failure. The first use of
// an object writes a creation record and then the select record; later uses write the select
// record alone.
uint16_t MetaFileRecorder::select_object(uint16_t handle) {
    GdiObject* object = find_gdi_object(m_session, handle);
    int kind = object ? kind_slot(object->kind()) : -1;
    // Palettes come in through SelectPalette only.
    if (kind < 0 || kind == 3)
        return 0;
    std::vector<uint16_t> params;
    uint16_t function = kind == 0   ? META_CREATEPENINDIRECT
                        : kind == 1 ? META_CREATEBRUSHINDIRECT
                                    : META_CREATEFONTINDIRECT;
    // The creation parameters are built only for an object without a slot; otherwise slot_made
    // returns before it looks at them.
    if (slot_of(handle) < 0) {
        auto* brush = kind == 1 ? static_cast<BrushObject*>(object) : nullptr;
        // The pixels of a pattern brush have to travel in the record, so it is written as a packed
        // DIB after a style word and a colour usage word.
        if (brush && brush->style() == BrushStyle::Pattern) {
            function = META_DIBCREATEPATTERNBRUSH;
            params = {BS_DIBPATTERN, DIB_RGB_COLORS};
            std::vector<uint8_t> dib = pattern_dib(*brush);
            append_bytes(params, dib.data(), dib.size());
        } else {
            // One buffer serves pens, brushes and fonts; the size that get_object returns decides
            // how much of it is recorded.
            uint8_t logical[kLogFontBytes] = {};
            int size = object->get_object(sizeof logical, logical);
            append_bytes(params, logical, static_cast<size_t>(size));
        }
    }
    int slot = slot_made(handle, function, params);
    if (slot < 0 || !record(META_SELECTOBJECT, {slot}))
        return 0;
    // Changed only once the select record is in, so a failure leaves the noted selection as it
    // was.
    return std::exchange(m_current[kind], handle);
}

uint16_t MetaFileRecorder::select_palette(uint16_t handle) {
    auto* palette = m_session.handles().find_as<PaletteObject>(handle);
    if (!palette)
        return 0;
    // A LOGPALETTE: version, count, then the entries as they are.
    std::vector<uint16_t> params;
    // As in select_object, a palette that already has a slot needs no creation parameters.
    if (slot_of(handle) < 0) {
        params = {kMetaVersion, static_cast<uint16_t>(palette->entries().size())};
        for (const PaletteEntry& e : palette->entries()) {
            // Two bytes go into each word, the first in the low half: red 0x12 and green 0x34 give
            // 0x3412.
            params.push_back(static_cast<uint16_t>(e.red | e.green << 8));
            params.push_back(static_cast<uint16_t>(e.blue | e.flags << 8));
        }
    }
    int slot = slot_made(handle, META_CREATEPALETTE, params);
    if (slot < 0 || !record(META_SELECTPALETTE, {slot}))
        return 0;
    return std::exchange(m_current[3], handle);
}

// Called for handles this recorder may never have used; those have no slot and write nothing.
void MetaFileRecorder::object_deleted(uint16_t handle) {
    int slot = slot_of(handle);
    if (slot < 0)
        return;
    (void)record(META_DELETEOBJECT, {slot});
    // Handle values can be used again. If the old one stayed here, a new object with the same
    // handle would pass for one already recorded.
    m_table[static_cast<size_t>(slot)] = 0;
}

// Recorded as three steps: select the brush, PATBLT, select the previous brush. If the previous
// brush is a default not yet in the table, selecting it back writes its creation record too.
short MetaFileRecorder::fill_rect(const RECT* rect, uint16_t brush) {
    if (!rect || !find_gdi_object(m_session, brush))
        return 0;
    uint16_t previous = select_object(brush);
    if (!previous)
        return 0;
    // A rectangle from (10, 20) to (110, 50) is written as height 30, width 100, y 20, x 10.
    record(META_PATBLT, {meta_low(PATCOPY), meta_high(PATCOPY), rect->bottom - rect->top,
                         rect->right - rect->left, rect->top, rect->left});
    select_object(previous);
    return 1;
}

short MetaFileRecorder::frame_rect(const RECT* rect, uint16_t brush) {
    if (!rect || !find_gdi_object(m_session, brush))
        return 0;
    uint16_t previous = select_object(brush);
    if (!previous)
        return 0;
    int l = rect->left, t = rect->top, w = rect->right - l, h = rect->bottom - t;
    // An empty or inverted rectangle draws no edges but still counts as success.
    if (w > 0 && h > 0) {
        // Strips one unit thick, each as x, y, width, height. For (10, 20) to (110, 50) the bottom
        // one is {10, 49, 100, 1} and the right one {109, 20, 1, 30}, both just inside the right
        // and bottom bounds.
        const int edges[4][4] = {
            {l, t, w, 1}, {l, t + h - 1, w, 1}, {l, t, 1, h}, {l + w - 1, t, 1, h}};
        for (const auto& e : edges)
            record(META_PATBLT, {meta_low(PATCOPY), meta_high(PATCOPY), e[3], e[2], e[1], e[0]});
    }
    select_object(previous);
    return 1;
}

short MetaFileRecorder::stretch_blt(short x, short y, short width, short height, uint16_t source,
                                    short x_src, short y_src, short width_src, short height_src,
                                    DWORD rop) {
    // An operation without a source, such as PATCOPY, becomes a PATBLT, and `source` is not looked
    // up at all.
    if (!rop3_uses_source(rop3_function(rop)))
        return record(META_PATBLT, {meta_low(rop), meta_high(rop), height, width, y, x});
    DeviceContext* src = find_device_context(m_session, source);
    BitmapObject* bitmap = src ? src->bitmap() : nullptr;
    if (!bitmap)
        return FALSE;
    // The whole source bitmap goes into the record, however small the rectangle copied. At 100x50
    // that is 50 rows of 300 bytes plus the header, 15040 bytes; the size is checked before
    // anything is allocated.
    const int bw = bitmap->width(), bh = bitmap->height();
    const size_t row = DibFormat::row_size_for(bw, 24);
    if (40 + row * static_cast<size_t>(bh) > GlobalHeap::kMaxBlockSize)
        return FALSE;
    std::vector<uint8_t> dib(40 + row * static_cast<size_t>(bh));
    BITMAPINFOHEADER header{40, bw, bh, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    // Anything short of all rows fails the call, so no partly filled bitmap is recorded.
    if (GetDIBits(source, src->state().bitmap, 0, static_cast<UINT>(bh), dib.data() + 40,
                  reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS) != bh)
        return FALSE;
    // The source rectangle on the bitmap; a DIB's rows count from its bottom.
    Point a = src->to_device({x_src, y_src});
    // Both corners are mapped, not the width and height, so the source context's scaling and
    // mirroring show in the extents; a mirrored axis gives a negative one.
    Point b = src->to_device(
        {static_cast<int16_t>(x_src + width_src), static_cast<int16_t>(y_src + height_src)});
    int sx = a.x, sy = a.y, sw = b.x - a.x, sh = b.y - a.y;
    // The source is in bitmap pixels, while the destination stays in logical units for the playing
    // context to map. With a bitmap 100 rows high, sy = 10 and sh = 20, the bottom-up source row
    // is 100 - 30 = 70.
    std::vector<uint16_t> params{lo(rop),
                                 hi(rop),
                                 static_cast<uint16_t>(sh),
                                 static_cast<uint16_t>(sw),
                                 static_cast<uint16_t>(bh - (sy + sh)),
                                 static_cast<uint16_t>(sx),
                                 static_cast<uint16_t>(height),
                                 static_cast<uint16_t>(width),
                                 static_cast<uint16_t>(y),
                                 static_cast<uint16_t>(x)};
    append_bytes(params, dib.data(), dib.size());
    return record(META_DIBSTRETCHBLT, params);
}

short MetaFileRecorder::text_out(short x, short y, const char* text, short count) {
    if (count < 0 || (count > 0 && !text))
        return FALSE;
    // The text sits between the count and the position, and its padding keeps y and x on whole
    // words: 5 characters take 3 words, 6 parameter words in all.
    std::vector<uint16_t> params{static_cast<uint16_t>(count)};
    append_bytes(params, text, static_cast<size_t>(count));
    params.push_back(static_cast<uint16_t>(y));
    params.push_back(static_cast<uint16_t>(x));
    return record(META_TEXTOUT, params);
}

short MetaFileRecorder::ext_text_out(short x, short y, UINT options, const RECT* rect,
                                     const char* text, UINT count, const short* dx) {
    // Keeps the count within the positive range of a signed word.
    if (count > 0x7FFF || (count > 0 && !text))
        return FALSE;
    std::vector<uint16_t> params{static_cast<uint16_t>(y), static_cast<uint16_t>(x),
                                 static_cast<uint16_t>(count), options};
    // The rectangle is recorded only when the options use it, as the player expects.
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        // When the options ask for a rectangle but none is given, a zero one is written, so the
        // text still starts where the options say it does.
        RECT r = rect ? *rect : RECT{};
        params.insert(params.end(),
                      {static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top),
                       static_cast<uint16_t>(r.right), static_cast<uint16_t>(r.bottom)});
    }
    append_bytes(params, text, count);
    // The spacing follows the padded text, one word for each character. For 3 characters with a
    // rectangle and spacing the record holds 4 + 4 + 2 + 3 = 13 parameter words.
    if (dx)
        for (UINT i = 0; i < count; ++i)
            params.push_back(static_cast<uint16_t>(dx[i]));
    return record(META_EXTTEXTOUT, params);
}

// Serves the functions whose parameters are a count and then the points. A count of 0 is recorded
// with no points after it.
short MetaFileRecorder::poly(uint16_t function, const POINT* points, short count) {
    if (!points || count < 0)
        return FALSE;
    std::vector<uint16_t> params{static_cast<uint16_t>(count)};
    append_bytes(params, points, sizeof(POINT) * static_cast<size_t>(count));
    return record(function, params);
}

short MetaFileRecorder::poly_polygon(const POINT* points, const short* counts, short polygons) {
    if (!points || !counts || polygons <= 0)
        return FALSE;
    // The polygon count comes first, then the size of each polygon, then all the points in one
    // run: sizes 3 and 4 are followed by 7 points.
    std::vector<uint16_t> params{static_cast<uint16_t>(polygons)};
    size_t total = 0;
    for (short i = 0; i < polygons; ++i) {
        if (counts[i] < 0)
            return FALSE;
        params.push_back(static_cast<uint16_t>(counts[i]));
        total += static_cast<size_t>(counts[i]);
    }
    append_bytes(params, points, sizeof(POINT) * total);
    return record(META_POLYPOLYGON, params);
}

// Adds a packed DIB to the leading words in `params` and records the result. Returns 0 when the
// DIB cannot be parsed or is too large, or when the record is refused.
short MetaFileRecorder::record_dib(uint16_t function, std::vector<uint16_t> params,
                                   const BITMAPINFO* info, const void* bits, UINT usage,
                                   int64_t scans) {
    if (!info || !bits)
        return 0;
    Result<DibFormat> format = DibFormat::parse(
        info, usage == DIB_PAL_COLORS ? DibUsage::PaletteIndices : DibUsage::RgbColors);
    if (!format)
        return 0;
    // The pixels the call reads: `scans` rows (all of them when negative) or the RLE data.
    uint64_t pixels = format->image_bytes();
    // Uncompressed rows have a fixed size, so 10 scans of 300 bytes are 3000 bytes. RLE rows do
    // not, so their data is taken whole whatever the scan count.
    if (scans >= 0 && format->compression() == DibCompression::Rgb)
        pixels = uint64_t{format->row_size()} * static_cast<uint64_t>(scans);
    size_t head = format->header_size() + format->table_bytes();
    if (head + pixels > GlobalHeap::kMaxBlockSize)
        return 0;
    // A packed DIB: the pixels follow the colour table directly.
    std::vector<uint8_t> dib(head + static_cast<size_t>(pixels));
    // Header and colour table are copied as they stand, palette indices included; the usage word
    // in `params` tells how to read them.
    std::memcpy(dib.data(), info, head);
    std::memcpy(dib.data() + head, bits, static_cast<size_t>(pixels));
    append_bytes(params, dib.data(), dib.size());
    return record(function, params) ? TRUE : 0;
}

short MetaFileRecorder::stretch_dib(short x, short y, short cx, short cy, short x_src, short y_src,
                                    short cx_src, short cy_src, const void* bits,
                                    const BITMAPINFO* info, UINT usage, DWORD rop) {
    std::vector<uint16_t> params{lo(rop),
                                 hi(rop),
                                 static_cast<uint16_t>(usage),
                                 static_cast<uint16_t>(cy_src),
                                 static_cast<uint16_t>(cx_src),
                                 static_cast<uint16_t>(y_src),
                                 static_cast<uint16_t>(x_src),
                                 static_cast<uint16_t>(cy),
                                 static_cast<uint16_t>(cx),
                                 static_cast<uint16_t>(y),
                                 static_cast<uint16_t>(x)};
    // Passes -1 because the whole image is recorded, whatever part of it is drawn; success returns
    // the source height.
    return record_dib(META_STRETCHDIB, std::move(params), info, bits, usage, -1) ? cy_src : 0;
}

short MetaFileRecorder::set_dib_to_device(short x, short y, short cx, short cy, short x_src,
                                          short y_src, UINT start_scan, UINT scan_lines,
                                          const void* bits, const BITMAPINFO* info, UINT usage) {
    // `bits` holds just the band of `scan_lines` rows, so the record keeps the start scan and the
    // count to place that band in the full image the header describes.
    std::vector<uint16_t> params{static_cast<uint16_t>(usage),
                                 scan_lines,
                                 start_scan,
                                 static_cast<uint16_t>(y_src),
                                 static_cast<uint16_t>(x_src),
                                 static_cast<uint16_t>(cy),
                                 static_cast<uint16_t>(cx),
                                 static_cast<uint16_t>(y),
                                 static_cast<uint16_t>(x)};
    return record_dib(META_SETDIBTODEV, std::move(params), info, bits, usage, scan_lines)
               ? static_cast<short>(scan_lines)
               : 0;
}

// Works on a copy, so the recorder's own buffer is left without an end record or a header.
std::vector<uint8_t> MetaFileRecorder::finish(uint16_t type) const {
    std::vector<uint8_t> out = m_records;
    size_t at = out.size();
    out.resize(at + 6);
    write_dword(out.data() + at, kRecordHeadWords);
    write_word(out.data() + at + 4, META_EOF);
    MetaHeader header;
    header.type = type;
    // Counts the whole metafile in words, header and end record included, so it is worked out
    // after the end record is added.
    header.size_words = static_cast<uint32_t>(out.size() / 2);
    header.objects = static_cast<uint16_t>(m_table_high);
    header.max_record = m_max_record;
    header.parameters = 0;
    header.write(out.data());
    return out;
}

// Null when there is no current session, when the handle is no device context, or when the context
// is of another kind. The kind check is what makes the cast of the extension valid.
MetaFileRecorder* recorder_of(uint16_t hdc) {
    Session* session = Session::current();
    DeviceContext* dc = session ? find_device_context(*session, hdc) : nullptr;
    if (!dc || dc->dc_kind() != DcKind::MetaFile)
        return nullptr;
    return static_cast<MetaFileRecorder*>(dc->extension());
}

// Each recorder has its own table, so one deletion may be recorded in several metafiles, at a
// different slot in each. object_deleted leaves the list alone, which keeps the loop valid.
void metafile_object_deleted(Session& session, uint16_t handle) {
    if (MetaFileRecorders* recorders = session.find_component<MetaFileRecorders>())
        for (MetaFileRecorder* recorder : recorders->list())
            recorder->object_deleted(handle);
}

} // namespace w16::gdi
