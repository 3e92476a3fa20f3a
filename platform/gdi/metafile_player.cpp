/*
 * Replays metafile records on a device context: each is looked up by function number in a sorted
 * table, whose row makes the GDI call or passes the record to a member that unpacks it. play()
 * runs begin(), the record loop and finish(); a caller that walks the records itself calls begin()
 * and finish() around its loop. Objects the records create fill numbered slots that later records
 * select or delete by index, so a failed creation must still take its slot. finish() restores the
 * context's earlier selection before it deletes what the slots hold.
 */
#include "gdi/metafile_player.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gdi/device_context.h"
#include "gdi/dib_format.h"
#include "gdi/gdi_object.h"
#include "kernel/session.h"
#include "kernel/verify.h"
#include "windows.h"

namespace w16::gdi {

namespace {

// Where the pixels of the DIB at `bytes` start, when its header, colour table and pixels are
// all there: `scans` rows of them (all rows when negative), or the RLE data.
std::optional<size_t> dib_bits(std::span<const uint8_t> bytes, uint16_t usage, int64_t scans) {
    // The first DWORD is the header's own size. It has to fit before parse() is called, since
    // parse() gets a bare pointer and no length.
    if (bytes.size() < 4 || read_dword(bytes.data()) > bytes.size())
        return std::nullopt;
    Result<DibFormat> format = DibFormat::parse(
        bytes.data(), usage == DIB_PAL_COLORS ? DibUsage::PaletteIndices : DibUsage::RgbColors);
    if (!format)
        return std::nullopt;
    // The pixels come right after the header and colour table: a 40-byte header with two 4-byte
    // entries puts them at offset 48.
    size_t bits = format->header_size() + format->table_bytes();
    uint64_t pixels = format->image_bytes();
    // Only uncompressed rows have a fixed size, so only there can a scan count replace the whole
    // image's size: 10 scans of 100-byte rows need 1000 bytes. The product is taken in 64 bits so
    // that it cannot overflow.
    if (scans >= 0 && format->compression() == DibCompression::Rgb)
        pixels = uint64_t{format->row_size()} * static_cast<uint64_t>(scans);
    // The subtraction is reached only when `bits` fits, so it cannot wrap around.
    if (bits > bytes.size() || pixels > bytes.size() - bits)
        return std::nullopt;
    return bits;
}

// Whether the packed DIB at `bytes` (already checked by dib_bits) is a 1-bit one whose colour
// table is black then white: a monochrome pattern, as a recording context records one.
bool is_black_and_white(std::span<const uint8_t> bytes, uint16_t usage) {
    Result<DibFormat> format = DibFormat::parse(bytes.data(), DibUsage::RgbColors);
    // The limit on width and height is what the shorts taken by CreateBitmap() can hold; a larger
    // pattern goes through CreateDIBitmap() instead.
    return usage == DIB_RGB_COLORS && format && format->bit_count() == 1 &&
           format->usable_entries() == 2 && format->table_colour(0) == 0x000000 &&
           format->table_colour(1) == 0xFFFFFF && format->width() <= 0x7FFF &&
           format->height() <= 0x7FFF;
}

} // namespace

// Cleans up for a caller that leaves without calling finish(); after one that did, this call
// returns at once.
MetaFilePlayer::~MetaFilePlayer() {
    finish();
}

// Plays a whole metafile and answers whether it got to the end. It stops at the first malformed or
// refused record, keeps what was drawn so far, and cleans up either way.
bool MetaFilePlayer::play(std::span<const uint8_t> bytes) {
    MetaRecordCursor cursor(bytes);
    if (!cursor.valid())
        return false;
    begin(cursor.header());
    bool ok = true;
    for (;;) {
        MetaRecord record;
        MetaRecordCursor::Step step = cursor.next(record);
        if (step == MetaRecordCursor::Step::End)
            break;
        // The malformed step is tested first, because `record` was not filled in then and must not
        // be played.
        if (step == MetaRecordCursor::Step::Malformed || play_record(record) == Outcome::Refused) {
            ok = false;
            break;
        }
    }
    finish();
    return ok;
}

void MetaFilePlayer::begin(const MetaHeader& header) {
    // One empty slot for each object the header declares. m_objects is a view of m_own, so m_own
    // must not change size while records are played.
    m_own.assign(header.objects, 0);
    m_objects = m_own;
    m_finished = false;
    // What the context has selected now comes back at the end, so the objects the records
    // made are no longer selected and can go.
    Session* session = Session::current();
    // A recording context is left out, so finish() makes no selection calls on it.
    if (DeviceContext* dc = session ? find_device_context(*session, m_hdc) : nullptr;
        dc && dc->dc_kind() != DcKind::MetaFile) {
        m_saved[0] = dc->state().pen;
        m_saved[1] = dc->state().brush;
        m_saved[2] = dc->state().font;
        m_saved[3] = dc->state().palette;
        m_restore_selection = true;
    }
}

// Ends a playback, once. The order matters: an object still selected may refuse deletion, so the
// old selection goes back first, then the slots are emptied, then the deferred deletions are made.
void MetaFilePlayer::finish() {
    if (m_finished)
        return;
    m_finished = true;
    if (m_restore_selection) {
        // Pen, brush and font go back through SelectObject(); the palette, in the fourth place,
        // needs SelectPalette(). A saved handle of 0 means there is nothing to put back.
        for (int i = 0; i < 3; ++i)
            if (m_saved[i])
                SelectObject(m_hdc, m_saved[i]);
        if (m_saved[3])
            SelectPalette(m_hdc, m_saved[3], FALSE);
    }
    for (uint16_t& handle : m_objects) {
        // kNoObject marks a slot whose creation failed; it is no handle and must not reach
        // DeleteObject().
        if (handle && handle != kNoObject)
            DeleteObject(handle);
        handle = 0;
    }
    // Records asked for these deletions while the objects were still selected. With the earlier
    // selection back, they can be carried out.
    for (uint16_t handle : m_deferred)
        DeleteObject(handle);
    m_deferred.clear();
}

// Puts the stock object of the same kind into the context, so that `handle` can be deleted. It
// goes by the object's kind alone and does not check that this object is the one selected. False
// for an unknown handle or a kind not listed here.
bool MetaFilePlayer::deselect(uint16_t handle) {
    Session* session = Session::current();
    GdiObject* object = session ? find_gdi_object(*session, handle) : nullptr;
    if (!object)
        return false;
    switch (object->kind()) {
    case HandleKind::Pen:
        return SelectObject(m_hdc, GetStockObject(BLACK_PEN)) != 0;
    case HandleKind::Brush:
        return SelectObject(m_hdc, GetStockObject(WHITE_BRUSH)) != 0;
    case HandleKind::Font:
        return SelectObject(m_hdc, GetStockObject(SYSTEM_FONT)) != 0;
    case HandleKind::Palette:
        return SelectPalette(m_hdc, GetStockObject(DEFAULT_PALETTE), FALSE) != 0;
    default:
        return false;
    }
}

// Puts a new object into the lowest free slot, which is the numbering later records rely on: with
// slots {7, 0, 9} it becomes object 1. A handle of 0 is stored as kNoObject, so that a failed
// creation does not shift the index of the objects after it.
bool MetaFilePlayer::add_object(uint16_t handle) {
    auto free_slot = std::find(m_objects.begin(), m_objects.end(), uint16_t{0});
    if (free_slot == m_objects.end()) {
        // The table is full and nothing would own the object, so it is deleted before the failure
        // is reported.
        if (handle)
            DeleteObject(handle);
        return false;
    }
    *free_slot = handle ? handle : kNoObject;
    return true;
}

// A binary search, which works only because functions() sorts its table. The table is static, so
// the returned pointer stays valid; null means the number is not in it.
const MetaFunction* find_meta_function(uint16_t number) {
    const std::vector<MetaFunction>& all = MetaFilePlayer::functions();
    auto it = std::lower_bound(all.begin(), all.end(), number,
                               [](const MetaFunction& f, uint16_t n) { return f.function < n; });
    return it != all.end() && it->function == number ? &*it : nullptr;
}

// Each row gives a function number, the fewest parameter words play_record() accepts, whether the
// record makes an object, and how to play it; a null player marks a record that is known but not
// carried out. The table is built on the first call and kept. Parameters were recorded last
// argument first, which is why the calls read from the highest word down to word 0.
const std::vector<MetaFunction>& MetaFilePlayer::functions() {
    using R = const MetaRecord&;
    using P = MetaFilePlayer&;
    // The rows join the GDI call and kDone with a comma, so the call's result is dropped: a
    // drawing call that fails does not stop the playback.
    constexpr Outcome kDone = Outcome::Done;
    // Records that make an object, and those whose length varies, have players of their own.
    static const auto make = [](P p, R r) { return p.make_object(r); };
    static const auto text = [](P p, R r) { return p.play_text(r); };
    static const auto poly = [](P p, R r) { return p.play_poly(r); };
    static const auto objects = [](P p, R r) { return p.select_or_delete(r); };
    static const std::vector<MetaFunction> table = [&] {
        std::vector<MetaFunction> t = {
            {META_SAVEDC, 0, false, [](P p, R) { return SaveDC(p.m_hdc), kDone; }},
            {META_REALIZEPALETTE, 0, false, [](P p, R) { return RealizePalette(p.m_hdc), kDone; }},
            {META_SETBKMODE, 1, false,
             [](P p, R r) { return SetBkMode(p.m_hdc, r.sword(0)), kDone; }},
            {META_SETMAPMODE, 1, false,
             [](P p, R r) { return SetMapMode(p.m_hdc, r.sword(0)), kDone; }},
            {META_SETROP2, 1, false, [](P p, R r) { return SetROP2(p.m_hdc, r.sword(0)), kDone; }},
            {META_SETRELABS, 0, false, nullptr},
            {META_SETPOLYFILLMODE, 1, false,
             [](P p, R r) { return SetPolyFillMode(p.m_hdc, r.sword(0)), kDone; }},
            {META_SETSTRETCHBLTMODE, 1, false,
             [](P p, R r) { return SetStretchBltMode(p.m_hdc, r.sword(0)), kDone; }},
            {META_SETTEXTCHAREXTRA, 1, false,
             [](P p, R r) { return SetTextCharacterExtra(p.m_hdc, r.sword(0)), kDone; }},
            {META_RESTOREDC, 1, false,
             [](P p, R r) { return RestoreDC(p.m_hdc, r.sword(0)), kDone; }},
            {META_INVERTREGION, 0, false, nullptr},
            {META_PAINTREGION, 0, false, nullptr},
            {META_SELECTCLIPREGION, 0, false, nullptr},
            {META_SELECTOBJECT, 1, false, objects},
            {META_SETTEXTALIGN, 1, false,
             [](P p, R r) { return SetTextAlign(p.m_hdc, r.word(0)), kDone; }},
            {META_RESIZEPALETTE, 0, false, nullptr},
            {META_DIBCREATEPATTERNBRUSH, 2, true, make},
            {META_DELETEOBJECT, 1, false, objects},
            {META_CREATEPATTERNBRUSH, 0, true, nullptr},
            {META_SETBKCOLOR, 2, false,
             [](P p, R r) { return SetBkColor(p.m_hdc, r.dword(0)), kDone; }},
            {META_SETTEXTCOLOR, 2, false,
             [](P p, R r) { return SetTextColor(p.m_hdc, r.dword(0)), kDone; }},
            {META_SETTEXTJUSTIFICATION, 2, false,
             [](P p, R r) { return SetTextJustification(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_SETWINDOWORG, 2, false,
             [](P p, R r) { return SetWindowOrg(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_SETWINDOWEXT, 2, false,
             [](P p, R r) { return SetWindowExt(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_SETVIEWPORTORG, 2, false,
             [](P p, R r) { return SetViewportOrg(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_SETVIEWPORTEXT, 2, false,
             [](P p, R r) { return SetViewportExt(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_OFFSETWINDOWORG, 2, false,
             [](P p, R r) { return OffsetWindowOrg(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_OFFSETVIEWPORTORG, 2, false,
             [](P p, R r) { return OffsetViewportOrg(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_LINETO, 2, false,
             [](P p, R r) { return LineTo(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_MOVETO, 2, false,
             [](P p, R r) { return MoveTo(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_OFFSETCLIPRGN, 2, false,
             [](P p, R r) { return OffsetClipRgn(p.m_hdc, r.sword(1), r.sword(0)), kDone; }},
            {META_FILLREGION, 0, false, nullptr},
            {META_SETMAPPERFLAGS, 0, false, nullptr},
            {META_SELECTPALETTE, 1, false, objects},
            {META_CREATEPALETTE, 2, true, make},
            {META_CREATEPENINDIRECT, 5, true, make},
            {META_CREATEFONTINDIRECT, offsetof(LOGFONT, lfFaceName) / 2, true, make},
            {META_CREATEBRUSHINDIRECT, 4, true, make},
            {META_POLYGON, 1, false, poly},
            {META_POLYLINE, 1, false, poly},
            {META_SCALEWINDOWEXT, 4, false,
             [](P p, R r) {
                 // Words 3 to 0 are xn, xd, yn, yd, the reverse of the order in which
                 // ScaleWindowExt() records them.
                 return ScaleWindowExt(p.m_hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_SCALEVIEWPORTEXT, 4, false,
             [](P p, R r) {
                 return ScaleViewportExt(p.m_hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_EXCLUDECLIPRECT, 4, false,
             [](P p, R r) {
                 return ExcludeClipRect(p.m_hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_INTERSECTCLIPRECT, 4, false,
             [](P p, R r) {
                 return IntersectClipRect(p.m_hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_ELLIPSE, 4, false,
             [](P p, R r) {
                 return Ellipse(p.m_hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0)), kDone;
             }},
            {META_FLOODFILL, 4, false,
             [](P p, R r) {
                 // The colour is a DWORD in words 0 and 1, so y is word 2 and x is word 3.
                 return FloodFill(p.m_hdc, r.sword(3), r.sword(2), r.dword(0)), kDone;
             }},
            {META_RECTANGLE, 4, false,
             [](P p, R r) {
                 return Rectangle(p.m_hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0)), kDone;
             }},
            {META_SETPIXEL, 4, false,
             [](P p, R r) { return SetPixel(p.m_hdc, r.sword(3), r.sword(2), r.dword(0)), kDone; }},
            {META_FRAMEREGION, 0, false, nullptr},
            {META_ANIMATEPALETTE, 0, false, nullptr},
            {META_SETPALENTRIES, 0, false, nullptr},
            {META_TEXTOUT, 1, false, text},
            {META_POLYPOLYGON, 1, false, poly},
            {META_EXTFLOODFILL, 5, false,
             [](P p, R r) {
                 // The fill type takes word 0 and moves the rest up: the colour is in words 1 and
                 // 2, y in word 3 and x in word 4.
                 return ExtFloodFill(p.m_hdc, r.sword(4), r.sword(3), r.dword(1), r.word(0)), kDone;
             }},
            {META_ROUNDRECT, 6, false,
             [](P p, R r) {
                 // Words 5 to 2 are the rectangle's left, top, right and bottom; words 1 and 0 are
                 // the corner ellipse's width and height.
                 return RoundRect(p.m_hdc, r.sword(5), r.sword(4), r.sword(3), r.sword(2),
                                  r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_PATBLT, 6, false,
             [](P p, R r) {
                 // The raster operation fills words 0 and 1; above it come height, width, y and x
                 // in words 2 to 5.
                 return PatBlt(p.m_hdc, r.sword(5), r.sword(4), r.sword(3), r.sword(2), r.dword(0)),
                        kDone;
             }},
            {META_ESCAPE, 0, false, nullptr},
            {META_DRAWTEXT, 0, false, nullptr},
            {META_CREATEREGION, 0, true, nullptr},
            {META_ARC, 8, false,
             [](P p, R r) {
                 // Words 7 to 4 are the bounding rectangle and words 3 to 0 the two points that
                 // bound the arc; the pie and the chord are laid out the same way.
                 return Arc(p.m_hdc, r.sword(7), r.sword(6), r.sword(5), r.sword(4), r.sword(3),
                            r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_PIE, 8, false,
             [](P p, R r) {
                 return Pie(p.m_hdc, r.sword(7), r.sword(6), r.sword(5), r.sword(4), r.sword(3),
                            r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_CHORD, 8, false,
             [](P p, R r) {
                 return Chord(p.m_hdc, r.sword(7), r.sword(6), r.sword(5), r.sword(4), r.sword(3),
                              r.sword(2), r.sword(1), r.sword(0)),
                        kDone;
             }},
            {META_BITBLT, 0, false, nullptr},
            {META_DIBBITBLT, 8, false, [](P p, R r) { return p.play_dib(r, 8); }},
            {META_EXTTEXTOUT, 4, false, text},
            {META_DIBSTRETCHBLT, 10, false, [](P p, R r) { return p.play_dib(r, 10); }},
            {META_STRETCHBLT, 0, false, nullptr},
            {META_SETDIBTODEV, 9, false, [](P p, R r) { return p.play_dib(r, 9); }},
            {META_STRETCHDIB, 11, false, [](P p, R r) { return p.play_dib(r, 11); }},
        };
        // The rows above are not in numerical order, and find_meta_function() needs them to be.
        std::sort(t.begin(), t.end(), [](const MetaFunction& a, const MetaFunction& b) {
            return a.function < b.function;
        });
        // Sorting brings equal numbers next to each other, so this finds a function listed twice,
        // of which the lookup would only ever reach one row.
        VERIFY(std::adjacent_find(t.begin(), t.end(),
                                  [](const MetaFunction& a, const MetaFunction& b) {
                                      return a.function == b.function;
                                  }) == t.end());
        return t;
    }();
    return table;
}

// Plays one record through its table row. Refused is for records that are too short, inconsistent
// or out of slots; a record without a row or without a player is passed over, so the rest of the
// picture still plays.
MetaFilePlayer::Outcome MetaFilePlayer::play_record(const MetaRecord& r) {
    const MetaFunction* f = find_meta_function(r.function());
    if (!f)
        return Outcome::Done; // a record of a call this player does not know: skipped
    // Lets the players read their fixed words without testing for them: a META_LINETO record with
    // one parameter word is refused here. Extra words are accepted.
    if (r.words() < f->fixed_words)
        return Outcome::Refused;
    if (f->play)
        return f->play(*this, r);
    // Known but not made here; an object-making one still takes its slot.
    return !f->makes_object || add_object(0) ? Outcome::Done : Outcome::Refused;
}

// An index outside the table is refused. An empty slot, or one whose creation failed, is Done with
// nothing selected or deleted, so one missing object does not end the playback.
MetaFilePlayer::Outcome MetaFilePlayer::select_or_delete(const MetaRecord& r) {
    size_t index = r.word(0);
    if (index >= m_objects.size())
        return Outcome::Refused;
    uint16_t handle = m_objects[index] == kNoObject ? 0 : m_objects[index];
    if (r.function() == META_DELETEOBJECT) {
        if (handle && !DeleteObject(handle)) {
            // Still selected: it goes at the end, or, for a caller's table, once the context
            // has the stock object of its kind instead.
            if (!m_borrowed)
                m_deferred.push_back(handle);
            else if (deselect(handle))
                DeleteObject(handle);
        }
        // Freed even when the deletion has to wait, because the next object made must be able to
        // take this index.
        m_objects[index] = 0;
    } else if (handle && r.function() == META_SELECTPALETTE) {
        // SelectObject() does not take palettes, so the record's function decides which call is
        // made.
        SelectPalette(m_hdc, handle, FALSE);
    } else if (handle) {
        SelectObject(m_hdc, handle);
    }
    return Outcome::Done;
}

// Rebuilds the creation call's structure from the record's words and stores the result in a slot.
// A GDI call that fails leaves `handle` 0 and still takes a slot; Refused comes only from
// inconsistent data or a full table.
MetaFilePlayer::Outcome MetaFilePlayer::make_object(const MetaRecord& r) {
    uint16_t handle = 0;
    switch (r.function()) {
    case META_CREATEPENINDIRECT: {
        // The style is word 0, the width's x and y are words 1 and 2, and the colour is words 3
        // and 4: the five words the table demands.
        LOGPEN pen{r.word(0), {r.sword(1), r.sword(2)}, r.dword(3)};
        handle = CreatePenIndirect(&pen);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        // The style is word 0, the colour words 1 and 2, the hatch word 3.
        LOGBRUSH brush{r.word(0), r.dword(1), r.sword(3)};
        handle = CreateBrushIndirect(&brush);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        // The face name may be cut short by the record: what is there, up to its zero.
        constexpr size_t kFixed = offsetof(LOGFONT, lfFaceName);
        LOGFONT font{};
        // The table's minimum guarantees the fixed part, so the subtraction cannot go below zero.
        // One byte of the name field is held back for the closing zero, and as `font` starts out
        // zeroed, a name cut short ends properly too.
        size_t face = std::min(r.bytes().size() - kFixed, sizeof font.lfFaceName - 1);
        std::memcpy(&font, r.bytes().data(), kFixed + face);
        font.lfFaceName[sizeof font.lfFaceName - 1] = 0;
        handle = CreateFontIndirect(&font);
        break;
    }
    case META_CREATEPALETTE: {
        size_t count = r.word(1);
        // Word 0 is the version and word 1 the entry count, followed by 4 bytes for each entry: 16
        // entries need 4 + 64 = 68 bytes.
        if (count == 0 || r.bytes().size() < 4 + 4 * count)
            return Outcome::Refused;
        std::vector<uint8_t> logpalette(r.bytes().begin(), r.bytes().begin() + 4 + 4 * count);
        handle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(logpalette.data()));
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        // The brush's style, the colour table's usage, then the pattern as a packed DIB.
        uint16_t usage = r.word(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
        std::span<const uint8_t> dib = r.bytes().subspan(4);
        // A scan count of -1 asks for the whole image to be present.
        std::optional<size_t> bits = dib_bits(dib, usage, -1);
        if (!bits)
            return Outcome::Refused;
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        HBITMAP pattern = 0;
        if (is_black_and_white(dib, usage)) {
            // A monochrome brush as it was recorded: it draws in the context's text and
            // background colours.
            Result<DibFormat> format = DibFormat::parse(dib.data(), DibUsage::RgbColors);
            // Made as one plane of one bit and filled by SetDIBits(), so it stays monochrome;
            // CreateDIBitmap() would make a bitmap in the context's own format.
            pattern = CreateBitmap(static_cast<short>(format->width()),
                                   static_cast<short>(format->height()), 1, 1, nullptr);
            if (pattern && !SetDIBits(m_hdc, pattern, 0, static_cast<UINT>(format->height()),
                                      dib.data() + *bits, info, DIB_RGB_COLORS)) {
                // From here it counts as a failed creation: no brush is made, and the slot is
                // taken by kNoObject.
                DeleteObject(pattern);
                pattern = 0;
            }
        } else {
            pattern =
                CreateDIBitmap(m_hdc, &info->bmiHeader, CBM_INIT, dib.data() + *bits, info, usage);
        }
        if (pattern) {
            handle = CreatePatternBrush(pattern); // the brush keeps its own copy of the pixels
            DeleteObject(pattern);
        }
        break;
    }
    default:
        break;
    }
    return add_object(handle) ? Outcome::Done : Outcome::Refused;
}

// Unpacks two layouts. META_TEXTOUT has the count, the string, then y and x. The other has y, x,
// count and options, then a rectangle if the options call for one, the string, and possibly a
// spacing array. Each part's length is checked before it is read, because the table vouches only
// for the fixed words.
MetaFilePlayer::Outcome MetaFilePlayer::play_text(const MetaRecord& r) {
    if (r.function() == META_TEXTOUT) {
        int16_t count = r.sword(0);
        // The string is padded to whole words. A count of 5 takes (5 + 1) / 2 = 3 words, so y is
        // word 4, x is word 5 and the record needs at least 6 words.
        size_t string_words = count > 0 ? (static_cast<size_t>(count) + 1) / 2 : 0;
        if (count < 0 || r.words() < 1 + string_words + 2)
            return Outcome::Refused;
        const char* text = reinterpret_cast<const char*>(r.bytes().data() + 2);
        TextOut(m_hdc, r.sword(2 + string_words), r.sword(1 + string_words), text, count);
        return Outcome::Done;
    }
    int16_t count = r.sword(2);
    UINT options = r.word(3);
    size_t at = 4;
    RECT rect{};
    // The rectangle is in the record only when one of these options uses it; otherwise the string
    // starts at word 4.
    bool has_rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (has_rect) {
        if (r.words() < at + 4)
            return Outcome::Refused;
        rect = {r.sword(at), r.sword(at + 1), r.sword(at + 2), r.sword(at + 3)};
        at += 4;
    }
    size_t string_words = count > 0 ? (static_cast<size_t>(count) + 1) / 2 : 0;
    if (count < 0 || r.words() < at + string_words)
        return Outcome::Refused;
    // Taken before `at` moves on past the string to where a spacing array would start.
    const char* text = reinterpret_cast<const char*>(r.bytes().data() + 2 * at);
    at += string_words;
    // The spacing array is there when the record holds a word for each character.
    std::vector<short> dx;
    // All or nothing: without a rectangle, 4 characters fill words 4 and 5, so the array needs
    // words 6 to 9. A record of 10 words has it; one of 9 is drawn with the default spacing.
    if (count > 0 && r.words() >= at + static_cast<size_t>(count))
        for (int16_t i = 0; i < count; ++i)
            dx.push_back(r.sword(at + static_cast<size_t>(i)));
    ExtTextOut(m_hdc, r.sword(1), r.sword(0), options, has_rect ? &rect : nullptr, text, count,
               dx.empty() ? nullptr : dx.data());
    return Outcome::Done;
}

// Polygons and polylines hold a point count and then the points. META_POLYPOLYGON holds the number
// of polygons, a point count for each, then all the points in one run. Negative counts and records
// too short for their points are refused before anything is drawn.
MetaFilePlayer::Outcome MetaFilePlayer::play_poly(const MetaRecord& r) {
    std::vector<short> counts;
    size_t at = 1;
    size_t points = 0;
    if (r.function() == META_POLYPOLYGON) {
        size_t polygons = r.word(0);
        // The counts must be there before the loop reads them; the points are checked once their
        // total is known.
        if (r.words() < 1 + polygons)
            return Outcome::Refused;
        for (size_t i = 0; i < polygons; ++i) {
            counts.push_back(r.sword(1 + i));
            if (counts.back() < 0)
                return Outcome::Refused;
            // Two polygons of 3 and 4 points have their counts in words 1 and 2 and 7 points from
            // word 3 on, so the record needs 3 + 14 = 17 words.
            points += static_cast<size_t>(counts.back());
        }
        at += polygons;
    } else {
        if (r.sword(0) < 0)
            return Outcome::Refused;
        points = static_cast<size_t>(r.sword(0));
    }
    if (r.words() < at + 2 * points)
        return Outcome::Refused;
    // Points are stored x first, unlike the reversed arguments of the other calls.
    std::vector<POINT> pts(points);
    for (size_t i = 0; i < points; ++i)
        pts[i] = {r.sword(at + 2 * i), r.sword(at + 2 * i + 1)};
    // Used only by the two single-shape calls, whose total came from a signed word and so fits;
    // PolyPolygon() gets its counts instead.
    short n = static_cast<short>(points);
    if (r.function() == META_POLYGON)
        Polygon(m_hdc, pts.data(), n);
    else if (r.function() == META_POLYLINE)
        Polyline(m_hdc, pts.data(), n);
    else
        PolyPolygon(m_hdc, pts.data(), counts.data(), static_cast<short>(counts.size()));
    return Outcome::Done;
}

// Plays the bitmap records. `fixed` is the number of words ahead of the DIB and equals the minimum
// in the record's table row, so those words, and the point where the DIB starts, lie within the
// record.
MetaFilePlayer::Outcome MetaFilePlayer::play_dib(const MetaRecord& r, size_t fixed) {
    // The DIB follows the fixed words; its colour usage is among them for two of the calls.
    uint16_t usage = DIB_RGB_COLORS;
    if (r.function() == META_STRETCHDIB)
        usage = r.word(2);
    else if (r.function() == META_SETDIBTODEV)
        usage = r.word(0);
    // A blit without a source is a pattern fill: a reserved word after the raster operation
    // instead of the DIB.
    if ((r.function() == META_DIBSTRETCHBLT || r.function() == META_DIBBITBLT) &&
        r.words() == fixed + 1) {
        // The reserved word lies below the destination's words and moves them up by one. For
        // META_DIBBITBLT `fixed` is 8, so x, y, width and height are words 8, 7, 6 and 5, where a
        // record with a DIB has them in words 7 to 4.
        size_t last = fixed; // the destination's x
        PatBlt(m_hdc, r.sword(last), r.sword(last - 1), r.sword(last - 2), r.sword(last - 3),
               r.dword(0));
        return Outcome::Done;
    }
    // META_SETDIBTODEV may carry only a band of the image, with its scan count in word 1. The
    // others must hold the whole image, which -1 asks for.
    std::optional<size_t> bits_offset = dib_bits(r.bytes().subspan(2 * fixed), usage,
                                                 r.function() == META_SETDIBTODEV ? r.word(1) : -1);
    if (!bits_offset)
        return Outcome::Refused;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(r.bytes().data() + 2 * fixed);
    const uint8_t* bits = r.bytes().data() + 2 * fixed + *bits_offset;
    switch (r.function()) {
    case META_STRETCHDIB:
        // Words 10 to 7 are the destination's x, y, width and height, words 6 to 3 the source's in
        // the same order. Word 2 is the colour usage read above, and words 0 and 1 are the raster
        // operation.
        StretchDIBits(m_hdc, r.sword(10), r.sword(9), r.sword(8), r.sword(7), r.sword(6),
                      r.sword(5), r.sword(4), r.sword(3), bits, info, usage, r.dword(0));
        break;
    case META_SETDIBTODEV:
        // Word 2 is the first scan and word 1 the number of scans, the same count that dib_bits()
        // checked the pixels against.
        SetDIBitsToDevice(m_hdc, r.sword(8), r.sword(7), r.sword(6), r.sword(5), r.sword(4),
                          r.sword(3), r.word(2), r.word(1), bits, info, usage);
        break;
    case META_DIBSTRETCHBLT:
        // This layout has no usage word, so the colour table is taken as RGB, and the coordinates
        // sit one word lower than in META_STRETCHDIB.
        StretchDIBits(m_hdc, r.sword(9), r.sword(8), r.sword(7), r.sword(6), r.sword(5), r.sword(4),
                      r.sword(3), r.sword(2), bits, info, DIB_RGB_COLORS, r.dword(0));
        break;
    default: // META_DIBBITBLT: the source's extent is the destination's
        StretchDIBits(m_hdc, r.sword(7), r.sword(6), r.sword(5), r.sword(4), r.sword(3), r.sword(2),
                      r.sword(5), r.sword(4), bits, info, DIB_RGB_COLORS, r.dword(0));
        break;
    }
    // The blit's own result is not looked at: Done says that the record was well formed, not that
    // pixels were drawn.
    return Outcome::Done;
}

} // namespace w16::gdi
