// MessageBox and MessageBeep.
#include "user/message_box.h"

W16_API short MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    return w16::user::show_message_box(owner, text, caption, style);
}

W16_API void MessageBeep(UINT /*type*/) {
    // The platform has no speaker; a beep is heard nowhere and changes nothing.
}
