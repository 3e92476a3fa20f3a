#include "gdi/metafile_player.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gdi/device_context.h"
#include "gdi/dib_format.h"
#include "gdi/gdi_object.h"
#include "kernel/session.h"
#include "windows.h"

namespace w16::gdi {

namespace {

// Where the pixels of the DIB at `bytes` start, when its header, colour table and pixels are
// all there: `scans` rows of them (all rows when negative), or the RLE data.
std::optional<size_t> dib_bits(std::span<const uint8_t> bytes, uint16_t usage, int64_t scans) {
    if (bytes.size() < 4 || read_dword(bytes.data()) > bytes.size())
        return std::nullopt;
    Result<DibFormat> format = DibFormat::parse(
        bytes.data(), usage == DIB_PAL_COLORS ? DibUsage::PaletteIndices : DibUsage::RgbColors);
    if (!format)
        return std::nullopt;
    size_t bits = format->header_size() + format->table_bytes();
    uint64_t pixels = format->image_bytes();
    if (scans >= 0 && format->compression() == DibCompression::Rgb)
        pixels = uint64_t{format->row_size()} * static_cast<uint64_t>(scans);
    if (bits > bytes.size() || pixels > bytes.size() - bits)
        return std::nullopt;
    return bits;
}

// Whether the packed DIB at `bytes` (already checked by dib_bits) is a 1-bit one whose colour
// table is black then white: a monochrome pattern, as a recording context records one.
bool is_black_and_white(std::span<const uint8_t> bytes, uint16_t usage) {
    Result<DibFormat> format = DibFormat::parse(bytes.data(), DibUsage::RgbColors);
    return usage == DIB_RGB_COLORS && format && format->bit_count() == 1 &&
           format->usable_entries() == 2 && format->table_colour(0) == 0x000000 &&
           format->table_colour(1) == 0xFFFFFF && format->width() <= 0x7FFF &&
           format->height() <= 0x7FFF;
}

// The functions whose records make an object: each takes a slot of the table.
bool makes_object(uint16_t function) {
    switch (function) {
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEREGION:
        return true;
    default:
        return false;
    }
}

// The words each fixed-size record needs before it can be played.
size_t words_needed(uint16_t function) {
    switch (function) {
    case META_SAVEDC:
    case META_REALIZEPALETTE:
        return 0;
    case META_SETBKMODE:
    case META_SETMAPMODE:
    case META_SETROP2:
    case META_SETPOLYFILLMODE:
    case META_SETSTRETCHBLTMODE:
    case META_SETTEXTCHAREXTRA:
    case META_SETTEXTALIGN:
    case META_RESTOREDC:
    case META_SELECTOBJECT:
    case META_DELETEOBJECT:
    case META_SELECTPALETTE:
        return 1;
    case META_SETBKCOLOR:
    case META_SETTEXTCOLOR:
    case META_SETTEXTJUSTIFICATION:
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG:
    case META_OFFSETCLIPRGN:
    case META_LINETO:
    case META_MOVETO:
        return 2;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT:
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT:
    case META_ELLIPSE:
    case META_RECTANGLE:
    case META_SETPIXEL:
    case META_FLOODFILL:
        return 4;
    case META_EXTFLOODFILL:
        return 5;
    case META_ROUNDRECT:
    case META_PATBLT:
        return 6;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
        return 8;
    default:
        return 0;
    }
}

} // namespace

MetaFilePlayer::~MetaFilePlayer() {
    finish();
}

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
        if (step == MetaRecordCursor::Step::Malformed || play_record(record) == Outcome::Refused) {
            ok = false;
            break;
        }
    }
    finish();
    return ok;
}

void MetaFilePlayer::begin(const MetaHeader& header) {
    m_own.assign(header.objects, 0);
    m_objects = m_own;
    m_finished = false;
    // What the context has selected now comes back at the end, so the objects the records
    // made are no longer selected and can go.
    Session* session = Session::current();
    if (DeviceContext* dc = session ? find_device_context(*session, m_hdc) : nullptr;
        dc && dc->dc_kind() != DcKind::MetaFile) {
        m_saved[0] = dc->state().pen;
        m_saved[1] = dc->state().brush;
        m_saved[2] = dc->state().font;
        m_saved[3] = dc->state().palette;
        m_restore_selection = true;
    }
}

void MetaFilePlayer::finish() {
    if (m_finished)
        return;
    m_finished = true;
    if (m_restore_selection) {
        for (int i = 0; i < 3; ++i)
            if (m_saved[i])
                SelectObject(m_hdc, m_saved[i]);
        if (m_saved[3])
            SelectPalette(m_hdc, m_saved[3], FALSE);
    }
    for (uint16_t& handle : m_objects) {
        if (handle && handle != kNoObject)
            DeleteObject(handle);
        handle = 0;
    }
    for (uint16_t handle : m_deferred)
        DeleteObject(handle);
    m_deferred.clear();
}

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

bool MetaFilePlayer::add_object(uint16_t handle) {
    auto free_slot = std::find(m_objects.begin(), m_objects.end(), uint16_t{0});
    if (free_slot == m_objects.end()) {
        if (handle)
            DeleteObject(handle);
        return false;
    }
    *free_slot = handle ? handle : kNoObject;
    return true;
}

MetaFilePlayer::Outcome MetaFilePlayer::play_record(const MetaRecord& r) {
    if (makes_object(r.function()))
        return make_object(r);
    if (r.words() < words_needed(r.function()))
        return Outcome::Refused;
    HDC hdc = m_hdc;
    switch (r.function()) {
    case META_SETBKCOLOR:
        SetBkColor(hdc, r.dword(0));
        break;
    case META_SETTEXTCOLOR:
        SetTextColor(hdc, r.dword(0));
        break;
    case META_SETBKMODE:
        SetBkMode(hdc, r.sword(0));
        break;
    case META_SETMAPMODE:
        SetMapMode(hdc, r.sword(0));
        break;
    case META_SETROP2:
        SetROP2(hdc, r.sword(0));
        break;
    case META_SETPOLYFILLMODE:
        SetPolyFillMode(hdc, r.sword(0));
        break;
    case META_SETSTRETCHBLTMODE:
        SetStretchBltMode(hdc, r.sword(0));
        break;
    case META_SETTEXTCHAREXTRA:
        SetTextCharacterExtra(hdc, r.sword(0));
        break;
    case META_SETTEXTALIGN:
        SetTextAlign(hdc, r.word(0));
        break;
    case META_SETTEXTJUSTIFICATION:
        SetTextJustification(hdc, r.sword(1), r.sword(0));
        break;
    case META_SETWINDOWORG:
        SetWindowOrg(hdc, r.sword(1), r.sword(0));
        break;
    case META_SETWINDOWEXT:
        SetWindowExt(hdc, r.sword(1), r.sword(0));
        break;
    case META_SETVIEWPORTORG:
        SetViewportOrg(hdc, r.sword(1), r.sword(0));
        break;
    case META_SETVIEWPORTEXT:
        SetViewportExt(hdc, r.sword(1), r.sword(0));
        break;
    case META_OFFSETWINDOWORG:
        OffsetWindowOrg(hdc, r.sword(1), r.sword(0));
        break;
    case META_OFFSETVIEWPORTORG:
        OffsetViewportOrg(hdc, r.sword(1), r.sword(0));
        break;
    case META_SCALEWINDOWEXT:
        ScaleWindowExt(hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_SCALEVIEWPORTEXT:
        ScaleViewportExt(hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_OFFSETCLIPRGN:
        OffsetClipRgn(hdc, r.sword(1), r.sword(0));
        break;
    case META_EXCLUDECLIPRECT:
        ExcludeClipRect(hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_INTERSECTCLIPRECT:
        IntersectClipRect(hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_MOVETO:
        MoveTo(hdc, r.sword(1), r.sword(0));
        break;
    case META_LINETO:
        LineTo(hdc, r.sword(1), r.sword(0));
        break;
    case META_RECTANGLE:
        Rectangle(hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_ELLIPSE:
        Ellipse(hdc, r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_ROUNDRECT:
        RoundRect(hdc, r.sword(5), r.sword(4), r.sword(3), r.sword(2), r.sword(1), r.sword(0));
        break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        auto call = r.function() == META_ARC ? &Arc : r.function() == META_PIE ? &Pie : &Chord;
        call(hdc, r.sword(7), r.sword(6), r.sword(5), r.sword(4), r.sword(3), r.sword(2),
             r.sword(1), r.sword(0));
        break;
    }
    case META_PATBLT:
        PatBlt(hdc, r.sword(5), r.sword(4), r.sword(3), r.sword(2), r.dword(0));
        break;
    case META_SETPIXEL:
        SetPixel(hdc, r.sword(3), r.sword(2), r.dword(0));
        break;
    case META_FLOODFILL:
        FloodFill(hdc, r.sword(3), r.sword(2), r.dword(0));
        break;
    case META_EXTFLOODFILL:
        ExtFloodFill(hdc, r.sword(4), r.sword(3), r.dword(1), r.word(0));
        break;
    case META_SAVEDC:
        SaveDC(hdc);
        break;
    case META_RESTOREDC:
        RestoreDC(hdc, r.sword(0));
        break;
    case META_REALIZEPALETTE:
        RealizePalette(hdc);
        break;
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
    case META_DELETEOBJECT: {
        size_t index = r.word(0);
        if (index >= m_objects.size())
            return Outcome::Refused;
        uint16_t handle = m_objects[index] == kNoObject ? 0 : m_objects[index];
        if (r.function() == META_DELETEOBJECT) {
            if (handle && !DeleteObject(handle)) {
                // Still selected: it goes at the end, or, for a caller's table, once the
                // context has the stock object of its kind instead.
                if (!m_borrowed)
                    m_deferred.push_back(handle);
                else if (deselect(handle))
                    DeleteObject(handle);
            }
            m_objects[index] = 0;
        } else if (handle && r.function() == META_SELECTPALETTE) {
            SelectPalette(hdc, handle, FALSE);
        } else if (handle) {
            SelectObject(hdc, handle);
        }
        break;
    }
    case META_TEXTOUT:
    case META_EXTTEXTOUT:
        return play_text(r);
    case META_POLYGON:
    case META_POLYLINE:
    case META_POLYPOLYGON:
        return play_poly(r);
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
    case META_DIBSTRETCHBLT:
    case META_DIBBITBLT:
        return play_dib(r);
    default:
        break; // a record of a call this player does not make: skipped
    }
    return Outcome::Done;
}

MetaFilePlayer::Outcome MetaFilePlayer::make_object(const MetaRecord& r) {
    uint16_t handle = 0;
    switch (r.function()) {
    case META_CREATEPENINDIRECT: {
        if (r.words() < 5)
            return Outcome::Refused;
        LOGPEN pen{r.word(0), {r.sword(1), r.sword(2)}, r.dword(3)};
        handle = CreatePenIndirect(&pen);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        if (r.words() < 4)
            return Outcome::Refused;
        LOGBRUSH brush{r.word(0), r.dword(1), r.sword(3)};
        handle = CreateBrushIndirect(&brush);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        // The face name may be cut short by the record: what is there, up to its zero.
        constexpr size_t kFixed = offsetof(LOGFONT, lfFaceName);
        if (r.bytes().size() < kFixed)
            return Outcome::Refused;
        LOGFONT font{};
        size_t face = std::min(r.bytes().size() - kFixed, sizeof font.lfFaceName - 1);
        std::memcpy(&font, r.bytes().data(), kFixed + face);
        font.lfFaceName[sizeof font.lfFaceName - 1] = 0;
        handle = CreateFontIndirect(&font);
        break;
    }
    case META_CREATEPALETTE: {
        if (r.words() < 2)
            return Outcome::Refused;
        size_t count = r.word(1);
        if (count == 0 || r.bytes().size() < 4 + 4 * count)
            return Outcome::Refused;
        std::vector<uint8_t> logpalette(r.bytes().begin(), r.bytes().begin() + 4 + 4 * count);
        handle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(logpalette.data()));
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        // The brush's style, the colour table's usage, then the pattern as a packed DIB.
        if (r.words() < 2)
            return Outcome::Refused;
        uint16_t usage = r.word(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
        std::span<const uint8_t> dib = r.bytes().subspan(4);
        std::optional<size_t> bits = dib_bits(dib, usage, -1);
        if (!bits)
            return Outcome::Refused;
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        HBITMAP pattern = 0;
        if (is_black_and_white(dib, usage)) {
            // A monochrome brush as it was recorded: it draws in the context's text and
            // background colours.
            Result<DibFormat> format = DibFormat::parse(dib.data(), DibUsage::RgbColors);
            pattern = CreateBitmap(static_cast<short>(format->width()),
                                   static_cast<short>(format->height()), 1, 1, nullptr);
            if (pattern && !SetDIBits(m_hdc, pattern, 0, static_cast<UINT>(format->height()),
                                      dib.data() + *bits, info, DIB_RGB_COLORS)) {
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
        break; // old-style pattern brushes and regions are not made here; their slots stay empty
    }
    return add_object(handle) ? Outcome::Done : Outcome::Refused;
}

MetaFilePlayer::Outcome MetaFilePlayer::play_text(const MetaRecord& r) {
    if (r.function() == META_TEXTOUT) {
        if (r.words() < 1)
            return Outcome::Refused;
        int16_t count = r.sword(0);
        size_t string_words = count > 0 ? (static_cast<size_t>(count) + 1) / 2 : 0;
        if (count < 0 || r.words() < 1 + string_words + 2)
            return Outcome::Refused;
        const char* text = reinterpret_cast<const char*>(r.bytes().data() + 2);
        TextOut(m_hdc, r.sword(2 + string_words), r.sword(1 + string_words), text, count);
        return Outcome::Done;
    }
    if (r.words() < 4)
        return Outcome::Refused;
    int16_t count = r.sword(2);
    UINT options = r.word(3);
    size_t at = 4;
    RECT rect{};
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
    const char* text = reinterpret_cast<const char*>(r.bytes().data() + 2 * at);
    at += string_words;
    // The spacing array is there when the record holds a word for each character.
    std::vector<short> dx;
    if (count > 0 && r.words() >= at + static_cast<size_t>(count))
        for (int16_t i = 0; i < count; ++i)
            dx.push_back(r.sword(at + static_cast<size_t>(i)));
    ExtTextOut(m_hdc, r.sword(1), r.sword(0), options, has_rect ? &rect : nullptr, text, count,
               dx.empty() ? nullptr : dx.data());
    return Outcome::Done;
}

MetaFilePlayer::Outcome MetaFilePlayer::play_poly(const MetaRecord& r) {
    if (r.words() < 1)
        return Outcome::Refused;
    std::vector<short> counts;
    size_t at = 1;
    size_t points = 0;
    if (r.function() == META_POLYPOLYGON) {
        size_t polygons = r.word(0);
        if (r.words() < 1 + polygons)
            return Outcome::Refused;
        for (size_t i = 0; i < polygons; ++i) {
            counts.push_back(r.sword(1 + i));
            if (counts.back() < 0)
                return Outcome::Refused;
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
    std::vector<POINT> pts(points);
    for (size_t i = 0; i < points; ++i)
        pts[i] = {r.sword(at + 2 * i), r.sword(at + 2 * i + 1)};
    short n = static_cast<short>(points);
    if (r.function() == META_POLYGON)
        Polygon(m_hdc, pts.data(), n);
    else if (r.function() == META_POLYLINE)
        Polyline(m_hdc, pts.data(), n);
    else
        PolyPolygon(m_hdc, pts.data(), counts.data(), static_cast<short>(counts.size()));
    return Outcome::Done;
}

MetaFilePlayer::Outcome MetaFilePlayer::play_dib(const MetaRecord& r) {
    // The fixed words before the DIB, and the DIB's colour usage.
    size_t fixed = 0;
    uint16_t usage = DIB_RGB_COLORS;
    switch (r.function()) {
    case META_STRETCHDIB:
        fixed = 11;
        break;
    case META_SETDIBTODEV:
        fixed = 9;
        break;
    case META_DIBSTRETCHBLT:
        fixed = 10;
        break;
    default: // META_DIBBITBLT
        fixed = 8;
        break;
    }
    if (r.words() < fixed)
        return Outcome::Refused;
    if (r.function() == META_STRETCHDIB)
        usage = r.word(2);
    else if (r.function() == META_SETDIBTODEV)
        usage = r.word(0);
    // A blit without a source is a pattern fill: a reserved word after the raster operation
    // instead of the DIB.
    if ((r.function() == META_DIBSTRETCHBLT || r.function() == META_DIBBITBLT) &&
        r.words() == fixed + 1) {
        size_t last = fixed; // the destination's x
        PatBlt(m_hdc, r.sword(last), r.sword(last - 1), r.sword(last - 2), r.sword(last - 3),
               r.dword(0));
        return Outcome::Done;
    }
    std::optional<size_t> bits_offset = dib_bits(r.bytes().subspan(2 * fixed), usage,
                                                 r.function() == META_SETDIBTODEV ? r.word(1) : -1);
    if (!bits_offset)
        return Outcome::Refused;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(r.bytes().data() + 2 * fixed);
    const uint8_t* bits = r.bytes().data() + 2 * fixed + *bits_offset;
    switch (r.function()) {
    case META_STRETCHDIB:
        StretchDIBits(m_hdc, r.sword(10), r.sword(9), r.sword(8), r.sword(7), r.sword(6),
                      r.sword(5), r.sword(4), r.sword(3), bits, info, usage, r.dword(0));
        break;
    case META_SETDIBTODEV:
        SetDIBitsToDevice(m_hdc, r.sword(8), r.sword(7), r.sword(6), r.sword(5), r.sword(4),
                          r.sword(3), r.word(2), r.word(1), bits, info, usage);
        break;
    case META_DIBSTRETCHBLT:
        StretchDIBits(m_hdc, r.sword(9), r.sword(8), r.sword(7), r.sword(6), r.sword(5), r.sword(4),
                      r.sword(3), r.sword(2), bits, info, DIB_RGB_COLORS, r.dword(0));
        break;
    default: // META_DIBBITBLT: the source's extent is the destination's
        StretchDIBits(m_hdc, r.sword(7), r.sword(6), r.sword(5), r.sword(4), r.sword(3), r.sword(2),
                      r.sword(5), r.sword(4), bits, info, DIB_RGB_COLORS, r.dword(0));
        break;
    }
    return Outcome::Done;
}

} // namespace w16::gdi
