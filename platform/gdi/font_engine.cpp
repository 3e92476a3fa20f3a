/*
 * Works out what a font request means on one device and keeps the opened results. realize() picks
 * a face, converts the requested height and width to em sizes in device pixels, and hands these as
 * a key to instance(), which finds or opens the matching FontInstance. The cached face proportions
 * translate between cell height and em height before any instance exists. A RealizedFont only
 * borrows its instance: a later realize() may evict it.
 */
#include "gdi/font_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "gdi/stock_objects.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

// Stands in for a resolution the device does not report as positive, and is the resolution that
// stock font sizes are given for.
constexpr int kDisplayDpi = 96;
constexpr int kDefaultCell = 16;
constexpr int kDeviceFacePoints = 12;
// Characters larger than any page are drawn at this size (em pixels).
constexpr double kLargestEm = 4096;

int dpi_or_default(int value) {
    return value > 0 ? value : kDisplayDpi;
}

int to_64(double pixels) {
    return std::max(64, static_cast<int>(std::lround(pixels * 64)));
}

} // namespace

FontEngine::FontEngine(Session&) {
    if (FT_Init_FreeType(&m_library))
        m_library = nullptr;
}

FontEngine::~FontEngine() {
    // The faces belong to the library, and FT_Done_FreeType destroys those still open. Left to the
    // member destructors, the instances would close their faces a second time.
    m_instances.clear();
    if (m_library)
        FT_Done_FreeType(m_library);
}

FontEngine& FontEngine::of(Session& session) {
    return session.component<FontEngine>();
}

// Measured once per family and weight. The reference stays good because entries are never erased
// and map nodes do not move.
const FaceProportions& FontEngine::proportions(FaceFamily family, bool bold) {
    auto key = std::make_pair(family, bold);
    auto it = m_proportions.find(key);
    if (it == m_proportions.end())
        it = m_proportions.emplace(key, face_proportions(m_library, family, bold)).first;
    return it->second;
}

// Each call stamps its entry from the growing counter m_uses, so the smallest stamp marks the
// entry unused for longest. Returns null for a face that could not be opened.
FontInstance* FontEngine::instance(const FontInstance::Params& params) {
    auto it = m_instances.find(params);
    if (it != m_instances.end()) {
        it->second.last_use = ++m_uses;
        return it->second.instance.get();
    }
    // Room is made before the new entry goes in, so the map never exceeds kMaxInstances.
    if (m_instances.size() >= kMaxInstances) {
        // What the text calls hold lives only for one call, and every call realises its font
        // again first, so the least recently used instance is no longer held by anyone.
        auto oldest = std::min_element(
            m_instances.begin(), m_instances.end(),
            [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
        m_instances.erase(oldest);
    }
    // A face that cannot be opened is remembered as such, not retried on every call.
    Kept& kept = m_instances[params];
    kept.instance = m_library ? FontInstance::open(m_library, params) : nullptr;
    kept.last_use = ++m_uses;
    return kept.instance.get();
}

RealizedFont FontEngine::realize(const DeviceContext& dc, const FontObject* font) {
    RealizedFont r;
    if (!font)
        font = dc.font();
    if (!font)
        return r;
    const LogFontData& lf = font->logfont();
    int dpx = dpi_or_default(dc.caps().get(caps::LogPixelsX));
    int dpy = dpi_or_default(dc.caps().get(caps::LogPixelsY));
    bool printer = dc.caps().get(caps::Technology) == kDtRasPrinter;
    bool stock = font->stock_index() >= 0;
    r.digitized_x = dpx;
    r.digitized_y = dpy;
    r.char_set = lf.char_set;

    FontInstance::Params p;
    // A printer has no system font of its own: its default font is its device face, as a
    // printer driver's font mapping gave it.
    bool device_default = font->stock_index() == static_cast<int>(StockObject::DeviceDefaultFont) ||
                          font->stock_index() == static_cast<int>(StockObject::SystemFont);
    if (stock && device_default && printer) {
        p.family = FaceFamily::Mono;
        // On a 300 dpi printer 12 points make an em of 12 * 300 / 72 = 50 pixels, passed on as
        // 3200. The two axes are computed apart, so unequal resolutions keep the physical size.
        double em_y = kDeviceFacePoints * dpy / 72.0;
        const FaceProportions& fp = proportions(p.family, false);
        p.em_y_64 = to_64(em_y);
        p.em_x_64 = to_64(kDeviceFacePoints * dpx / 72.0);
        p.cell = static_cast<int>(std::lround(em_y * (fp.ascent + fp.descent)));
        r.face_name = "Courier";
        r.pitch_and_family = kFixedPitch | kFamilyModern;
        r.device_face = true;
        r.char_set = 0;
        r.instance = instance(p);
        return r;
    }

    FaceChoice face = choose_face(lf);
    p.family = face.family;
    p.bold = face.bold;
    p.italic = !stock && lf.italic != 0;
    // Brings the angle into 0..3599, so equal directions share one instance: -900 and 2700 both
    // become 2700.
    p.escapement = stock ? 0 : ((lf.escapement % 3600) + 3600) % 3600;
    const FaceProportions& fp = proportions(p.family, p.bold);
    double ratio = fp.ascent + fp.descent;

    // Device rows and columns of the request; stock fonts are display-sized.
    double height, width;
    if (stock) {
        height = lf.height * static_cast<double>(dpy) / kDisplayDpi;
        width = lf.width * static_cast<double>(dpx) / kDisplayDpi;
    } else {
        // The sign tells character height from cell height, so it is set aside while the mapping,
        // which may flip the y axis, does its work, and is put back afterwards.
        int h = std::abs(dc.mapping().height_to_device(std::abs(lf.height)));
        height = lf.height < 0 ? -h : h;
        width = std::abs(dc.mapping().width_to_device(std::abs(lf.width)));
    }
    // Catches a request of 0 and also one the mapping shrank to nothing. At 300 dpi the default
    // becomes 16 * 300 / 96 = 50 rows.
    if (height == 0)
        height = static_cast<double>(kDefaultCell) * dpy / kDisplayDpi;
    double em_y;
    // With a ratio of 1.25, a height of 20 is a cell of 20 rows and an em of 16; a height of -16
    // leads to the same pair from the other side.
    if (height > 0) {
        p.cell = std::max(1, static_cast<int>(std::lround(height)));
        em_y = p.cell / ratio;
    } else {
        em_y = -height;
        p.cell = std::max(1, static_cast<int>(std::lround(em_y * ratio)));
    }
    // A given width is the average character's, so dividing by the average's share of the em
    // yields the em. Otherwise the em follows the resolutions: 50 rows at 600 by 300 dpi make 100
    // columns.
    double em_x = width > 0 ? width / fp.average_width : em_y * dpx / dpy;
    // The cell is derived again from the limited em, or it would no longer fit the characters
    // drawn in it.
    if (em_y > kLargestEm) {
        em_y = kLargestEm;
        p.cell = static_cast<int>(std::lround(em_y * ratio));
    }
    em_x = std::min(em_x, kLargestEm);
    p.em_y_64 = to_64(em_y);
    p.em_x_64 = to_64(em_x);

    r.face_name = face.name;
    // The reported weight must agree with the face drawn: "System" asked for at 400 reports 700,
    // while a bold request of 800 keeps its 800. A regular face asked for with weight 0 reports
    // 400.
    r.weight = face.bold ? (lf.weight >= kWeightSemiBold ? lf.weight : kWeightBold)
                         : (lf.weight > 0 ? lf.weight : kWeightNormal);
    r.italic = p.italic;
    r.underline = !stock && lf.underline != 0;
    r.strike_out = !stock && lf.strike_out != 0;
    r.pitch_and_family =
        static_cast<uint8_t>((face.family == FaceFamily::Mono ? kFixedPitch : kVariablePitch) |
                             family_bits(face.family));
    r.instance = instance(p);
    return r;
}

// Returns a stock object's handle; its size is settled only when realize() meets it with a
// context.
uint16_t font_for_device(Session& session, const DeviceCaps& device) {
    StockObjects& stock = StockObjects::of(session);
    if (device.get(caps::Technology) == kDtRasPrinter)
        return stock.get(StockObject::DeviceDefaultFont);
    return stock.get(StockObject::SystemFont);
}

} // namespace w16::gdi
