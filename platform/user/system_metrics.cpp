/*
 * Keeps a session's table of 21 system colours and answers metric queries. The table starts from
 * the built-in scheme, takes the profile's overrides once, when the component is constructed, and
 * after that changes only through set. Callers reach it through of, so a colour stored by one is
 * what the next one reads. Metrics keep no state here: a call reads the display's size and
 * otherwise answers with fixed layout numbers.
 */
#include "user/system_metrics.h"

#include <cstdio>

#include "gdi/display.h"
#include "kernel/session.h"
#include "w16/api_files.h"
#include "w16/api_user.h"

namespace w16::user {

namespace {

// Red goes in the low byte and blue in the third, as COLORREF has them: rgb(0, 128, 128) is 0x8000
// | 0x800000 = 0x808000. Nothing is masked, so a part above 255 would spill into its neighbour.
constexpr COLORREF rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// The colours of the standard Windows 3.1 scheme.
constexpr std::array<COLORREF, 21> kDefaultColors = {
    rgb(192, 192, 192), // COLOR_SCROLLBAR
    rgb(0, 128, 128),   // COLOR_BACKGROUND: teal
    rgb(0, 0, 128),     // COLOR_ACTIVECAPTION: navy
    rgb(255, 255, 255), // COLOR_INACTIVECAPTION
    rgb(255, 255, 255), // COLOR_MENU
    rgb(255, 255, 255), // COLOR_WINDOW
    rgb(0, 0, 0),       // COLOR_WINDOWFRAME
    rgb(0, 0, 0),       // COLOR_MENUTEXT
    rgb(0, 0, 0),       // COLOR_WINDOWTEXT
    rgb(255, 255, 255), // COLOR_CAPTIONTEXT
    rgb(192, 192, 192), // COLOR_ACTIVEBORDER
    rgb(192, 192, 192), // COLOR_INACTIVEBORDER
    rgb(255, 255, 255), // COLOR_APPWORKSPACE
    rgb(0, 0, 128),     // COLOR_HIGHLIGHT
    rgb(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    rgb(192, 192, 192), // COLOR_BTNFACE
    rgb(128, 128, 128), // COLOR_BTNSHADOW
    rgb(128, 128, 128), // COLOR_GRAYTEXT
    rgb(0, 0, 0),       // COLOR_BTNTEXT
    rgb(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    rgb(255, 255, 255), // COLOR_BTNHIGHLIGHT
};

} // namespace

// The [colors] keys of WIN.INI, by COLOR_ index.
constexpr const char* kProfileNames[21] = {
    "Scrollbar",     "Background",     "ActiveTitle",  "InactiveTitle", "Menu",
    "Window",        "WindowFrame",    "MenuText",     "WindowText",    "TitleText",
    "ActiveBorder",  "InactiveBorder", "AppWorkspace", "Hilight",       "HilightText",
    "ButtonFace",    "ButtonShadow",   "GrayText",     "ButtonText",    "InactiveTitleText",
    "ButtonHilight",
};

// One index ties m_colors, kProfileNames and the COLOR_ constants together, so all three must keep
// the same order and length.
SystemColors::SystemColors(Session&) : m_colors(kDefaultColors) {
    // The profile's [colors] section overrides the scheme: "red green blue", each 0 to 255.
    for (size_t i = 0; i < m_colors.size(); ++i) {
        char value[64] = {};
        if (GetProfileString("colors", kProfileNames[i], "", value, sizeof(value)) <= 0)
            continue;
        int r = -1, g = -1, b = -1;
        // All three numbers must parse and lie in range before one is used: "0 128 128" is stored
        // as 0x808000, while "0 128" or "0 300 0" leaves the scheme's colour standing.
        if (std::sscanf(value, "%d %d %d", &r, &g, &b) == 3 && r >= 0 && r <= 255 && g >= 0 &&
            g <= 255 && b >= 0 && b <= 255)
            m_colors[i] = rgb(r, g, b);
    }
}

SystemColors& SystemColors::of(Session& session) {
    return session.component<SystemColors>();
}

COLORREF SystemColors::get(int index) const {
    if (index < 0 || index >= static_cast<int>(m_colors.size()))
        return 0;
    return m_colors[static_cast<size_t>(index)];
}

void SystemColors::set(int index, COLORREF color) {
    // A bad index is ignored, so the other entries of the same SetSysColors call still take
    // effect.
    if (index < 0 || index >= static_cast<int>(m_colors.size()))
        return;
    // The top byte is dropped, so get returns plain colour bytes: 0x02808000 is stored as
    // 0x808000.
    m_colors[static_cast<size_t>(index)] = color & 0xFFFFFF;
}

int system_metric(Session& session, int index) {
    gdi::Display& display = session.component<gdi::Display>();
    int width = display.width();
    int height = display.height();
    switch (index) {
    case SM_CXSCREEN:
        return width;
    case SM_CYSCREEN:
        return height;
    case SM_CXVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return kScrollBar;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return kIcon;
    case SM_CYMENU:
        return kMenuBar;
    case SM_CXFULLSCREEN:
        return width;
    case SM_CYFULLSCREEN:
        // Only the caption is taken off, not a menu bar: a 480-line display gives 480 - 20 = 460.
        return height - kCaption;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 100;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        // Room for the caption and the frame above and below: 20 + 2 * 4 = 28.
        return kCaption + 2 * kFrame;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return kCaptionButton;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return kDoubleClickDistance;
    case SM_CXICONSPACING:
        return kIconSpacingX;
    case SM_CYICONSPACING:
        return kIconSpacingY;
    default:
        return 0;
    }
}

} // namespace w16::user
