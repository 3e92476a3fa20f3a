// The system's colours (GetSysColor) and metrics (GetSystemMetrics): the sizes the window manager
// lays frames, captions, menus and icons out with, as Windows 3.1 had them at VGA resolution.
#pragma once

#include <array>

#include "kernel/component_set.h"
#include "w16/api_types.h"

namespace w16 {
class Session;
}

namespace w16::user {

inline constexpr int kBorder = 1;           // SM_CXBORDER
inline constexpr int kFrame = 4;            // SM_CXFRAME: a sizing frame
inline constexpr int kDialogFrame = 4;      // SM_CXDLGFRAME
inline constexpr int kCaption = 20;         // SM_CYCAPTION, its bottom line included
inline constexpr int kMenuBar = 18;         // SM_CYMENU
inline constexpr int kCaptionButton = 18;   // SM_CXSIZE, SM_CYSIZE
inline constexpr int kScrollBar = 17;       // SM_CXVSCROLL, SM_CYHSCROLL
inline constexpr int kIcon = 32;            // SM_CXICON, SM_CYICON
inline constexpr int kIconSpacingX = 75;    // SM_CXICONSPACING
inline constexpr int kIconSpacingY = 72;    // SM_CYICONSPACING
inline constexpr int kIconTitleHeight = 16; // one line of an icon title
// Icon titles are written in the small variable-pitch stock font (ANSI_VAR_FONT).
inline constexpr short kIconTitleFont = 12;
inline constexpr int kDoubleClickDistance = 4; // SM_CXDOUBLECLK, SM_CYDOUBLECLK

class SystemColors final : public Component {
public:
    explicit SystemColors(Session& session);

    static SystemColors& of(Session& session);

    // 0 for an index outside COLOR_SCROLLBAR..COLOR_BTNHIGHLIGHT.
    COLORREF get(int index) const;
    void set(int index, COLORREF color);

private:
    std::array<COLORREF, 21> m_colors;
};

// GetSystemMetrics; 0 for an unknown index.
int system_metric(Session& session, int index);

} // namespace w16::user
