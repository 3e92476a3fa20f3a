// The session's fonts as the text calls meet them: a font object realised for one device
// context becomes a FontInstance (face, size in device pixels, glyph cache), shared by every
// font and context that asks for the same thing.
//
// Sizes: a font a program makes is in the context's logical units (a negative height is the
// character height, a positive one the cell height, 0 the default cell of 16 rows at 96 dpi);
// without a width, characters keep the device's aspect. Stock fonts are sized for the display
// and keep their physical size on other devices. On a printer, DEVICE_DEFAULT_FONT and the
// SYSTEM_FONT every new context holds are the printer's own fixed-pitch face: 12 points, 10
// characters per inch.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gdi/font_face.h"
#include "gdi/font_instance.h"
#include "kernel/component_set.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

struct DeviceCaps;
class DeviceContext;
class FontObject;

struct RealizedFont {
    FontInstance* instance = nullptr; // null when no face could be opened
    std::string face_name;
    int16_t weight = kWeightNormal;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    uint8_t char_set = 0;
    uint8_t pitch_and_family = 0; // LOGFONT's meaning: FIXED_PITCH 1, VARIABLE_PITCH 2
    bool device_face = false;
    int digitized_x = 96;
    int digitized_y = 96;
};

class FontEngine final : public Component {
public:
    explicit FontEngine(Session& session);
    ~FontEngine() override;

    // The context's selected font (or `font`) realised for it.
    RealizedFont realize(const DeviceContext& dc, const FontObject* font);

    static FontEngine& of(Session& session);
    // Instances kept for later calls: at most kMaxInstances.
    size_t instances_kept() const { return m_instances.size(); }

    static constexpr size_t kMaxInstances = 64;

private:
    FontInstance* instance(const FontInstance::Params& params);
    const FaceProportions& proportions(FaceFamily family, bool bold);

    // The realised instances kept, the least recently used going first: a session that meets
    // many sizes (a metafile of every size, a zooming program) keeps only the ones in use.
    struct Kept {
        std::unique_ptr<FontInstance> instance; // null: the face could not be opened
        uint64_t last_use = 0;
    };

    FT_LibraryRec_* m_library = nullptr;
    std::map<FontInstance::Params, Kept> m_instances;
    uint64_t m_uses = 0;
    std::map<std::pair<FaceFamily, bool>, FaceProportions> m_proportions;
};

// The font a device draws text with by default: on printers their fixed-pitch device face (the
// stock DEVICE_DEFAULT_FONT, realised at the printer's resolution), elsewhere SYSTEM_FONT.
uint16_t font_for_device(Session& session, const DeviceCaps& device);

} // namespace w16::gdi
