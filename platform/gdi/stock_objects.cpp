/*
 * Builds a session's stock brushes, pens, fonts, palette and default bitmap in one pass and keeps
 * their handles for lookup by index. The constructor registers each object with the session, and
 * get only reads the resulting table. Callers reach the one instance of a session through of.
 */
#include "gdi/stock_objects.h"

#include <cstring>

#include "gdi/gdi_object.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

LogFontData font(int16_t height, int16_t width, int16_t weight, uint8_t char_set,
                 uint8_t pitch_and_family, const char* face) {
    LogFontData f;
    f.height = height;
    f.width = width;
    f.weight = weight;
    f.char_set = char_set;
    f.pitch_and_family = pitch_and_family;
    // Copies at most one character less than the array holds, so a long name cannot overwrite the
    // last byte.
    std::strncpy(f.face_name.data(), face, f.face_name.size() - 1);
    return f;
}

constexpr uint8_t kFixedModern = 0x31;   // FIXED_PITCH | FF_MODERN
constexpr uint8_t kVariableSwiss = 0x22; // VARIABLE_PITCH | FF_SWISS

} // namespace

StockObjects::StockObjects(Session& session) {
    // The stock mark has to be set before the move, since the object belongs to the session's
    // table afterwards. A negative index registers the object without giving it a slot in
    // m_handles.
    auto add = [&](int index, std::unique_ptr<GdiObject> object) {
        object->mark_stock();
        uint16_t h = add_gdi_object(session, std::move(object));
        VERIFY(h != 0);
        if (index >= 0)
            m_handles[static_cast<size_t>(index)] = h;
        return h;
    };
    // These greys have equal red, green and blue, so the byte order of the colour does not matter.
    add(0, BrushObject::solid(0xFFFFFF));
    add(1, BrushObject::solid(0xC0C0C0));
    add(2, BrushObject::solid(0x808080));
    add(3, BrushObject::solid(0x404040));
    add(4, BrushObject::solid(0x000000));
    add(5, BrushObject::hollow());
    add(6, std::make_unique<PenObject>(PenStyle::Solid, Point{0, 0}, 0xFFFFFF));
    add(7, std::make_unique<PenObject>(PenStyle::Solid, Point{0, 0}, 0x000000));
    add(8, std::make_unique<PenObject>(PenStyle::Null, Point{0, 0}, 0x000000));
    // Index 9 is skipped, so its slot keeps the initial 0 that get returns for an unknown object.
    add(10, std::make_unique<FontObject>(font(12, 8, 400, 255, kFixedModern, "Terminal"), 10));
    add(11, std::make_unique<FontObject>(font(12, 9, 400, 0, kFixedModern, "Courier"), 11));
    add(12, std::make_unique<FontObject>(font(12, 0, 400, 0, kVariableSwiss, "Helv"), 12));
    add(13, std::make_unique<FontObject>(font(16, 0, 700, 0, kVariableSwiss, "System"), 13));
    add(14, std::make_unique<FontObject>(font(16, 0, 700, 0, kVariableSwiss, "System"), 14));
    std::vector<PaletteEntry> statics;
    for (const Rgb& c : kStaticColors)
        statics.push_back({c.r, c.g, c.b, 0});
    add(15, std::make_unique<PaletteObject>(std::move(statics)));
    add(16, std::make_unique<FontObject>(font(15, 8, 400, 0, kFixedModern, "Fixedsys"), 16));
    // The bitmap has no stock index, hence -1; its handle is reachable only through
    // default_bitmap.
    m_default_bitmap = add(-1, std::make_unique<BitmapObject>(1, 1, PixelFormat::Mono1));
}

uint16_t StockObjects::get(int index) const {
    if (index < 0 || index >= static_cast<int>(m_handles.size()))
        return 0;
    return m_handles[static_cast<size_t>(index)];
}

StockObjects& StockObjects::of(Session& session) {
    return session.component<StockObjects>();
}

} // namespace w16::gdi
