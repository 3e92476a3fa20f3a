// The system's icons (IDI_APPLICATION 32512 to IDI_ASTERISK 32516) and cursors (IDC_ARROW 32512
// to IDC_UPARROW 32516, IDC_SIZE 32640 to IDC_SIZENS 32645), drawn here as pictures: 32 x 32,
// icons in the 16 VGA colours, cursors in black and white with their hot spots. Each session
// makes an object of each on first use and keeps it to its end.
#pragma once

#include <array>
#include <cstdint>

#include "gdi/icon.h"
#include "kernel/component_set.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

class IconLibrary final : public Component {
public:
    explicit IconLibrary(Session& session);

    // The handle of the system icon or cursor `id`, 0 for an id that names none.
    uint16_t icon(uint16_t id);
    uint16_t cursor(uint16_t id);

    // The pictures themselves, without an object (the host and tests use them).
    static Result<IconImage> icon_image(uint16_t id);
    static Result<IconImage> cursor_image(uint16_t id);

private:
    Session& m_session;
    std::array<uint16_t, 5> m_icons{};
    std::array<uint16_t, 11> m_cursors{};
};

} // namespace w16::gdi
