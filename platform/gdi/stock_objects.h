// The stock objects of a session (GetStockObject's indices 0 to 16) and the default bitmap of
// memory contexts, made when the session first asks for one. They are never deleted.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/component_set.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

// GetStockObject's indices.
enum class StockObject : int16_t {
    WhiteBrush = 0,
    LtGrayBrush = 1,
    GrayBrush = 2,
    DkGrayBrush = 3,
    BlackBrush = 4,
    NullBrush = 5,
    WhitePen = 6,
    BlackPen = 7,
    NullPen = 8,
    OemFixedFont = 10,
    AnsiFixedFont = 11,
    AnsiVarFont = 12,
    SystemFont = 13,
    DeviceDefaultFont = 14,
    DefaultPalette = 15,
    SystemFixedFont = 16,
};

class StockObjects final : public Component {
public:
    explicit StockObjects(Session& session);

    // 0 for an index that names no stock object (9 and anything beyond 16).
    uint16_t get(int index) const;
    uint16_t get(StockObject which) const { return get(static_cast<int>(which)); }
    // The 1x1 monochrome bitmap every new memory context holds.
    uint16_t default_bitmap() const { return m_default_bitmap; }

    static StockObjects& of(Session& session);

private:
    std::array<uint16_t, 17> m_handles{};
    uint16_t m_default_bitmap = 0;
};

} // namespace w16::gdi
