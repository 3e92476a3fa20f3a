// A program's side of a DDE conversation with Program Manager, for the tests: it posts one
// execute string and keeps Program Manager's acknowledgement.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/apps/app_session.h"

namespace w16::apps_test {

struct DdeConversation {
    std::string commands;
    HWND window = 0;
    HWND server = 0;
    bool acknowledged = false;
    bool positive = false;
};
inline DdeConversation s_dde;

inline LRESULT CALLBACK dde_client_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    if (message == WM_DDE_ACK) {
        if (!s_dde.server) {
            s_dde.server = wparam;
            GlobalDeleteAtom(LOWORD(lparam));
            GlobalDeleteAtom(HIWORD(lparam));
        } else {
            s_dde.acknowledged = true;
            s_dde.positive = (LOWORD(lparam) & 0x8000) != 0;
            GlobalFree(HIWORD(lparam));
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Posts one execute string to Program Manager and runs the session until it is idle: the
// acknowledgement has come, or Program Manager waits on a message it shows meanwhile (the
// conversation then ends once the session runs on and the acknowledgement comes).
inline void post_execute(AppSession& s, const std::string& commands) {
    s_dde = {commands};
    start_inline_task(s.session(), "DDECLNT", [](uint16_t instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = dde_client_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "DdeClient";
        RegisterClass(&wc);
        s_dde.window =
            CreateWindow("DdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, instance, nullptr);
        ATOM name = GlobalAddAtom("PROGMAN");
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, s_dde.window, MAKELPARAM(name, name));
        GlobalDeleteAtom(name);
        if (!s_dde.server)
            return 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, s_dde.commands.size() + 1);
        char* text = static_cast<char*>(GlobalLock(block));
        std::memcpy(text, s_dde.commands.c_str(), s_dde.commands.size() + 1);
        GlobalUnlock(block);
        PostMessage(s_dde.server, WM_DDE_EXECUTE, s_dde.window, MAKELPARAM(0, block));
        MSG msg;
        while (!s_dde.acknowledged && GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        PostMessage(s_dde.server, WM_DDE_TERMINATE, s_dde.window, 0);
        DestroyWindow(s_dde.window);
        return 0;
    });
    s.automation().run_until_idle();
}

// Sends one execute string and answers whether Program Manager acknowledged it positively.
inline bool execute(AppSession& s, const std::string& commands) {
    post_execute(s, commands);
    EXPECT_TRUE(s_dde.acknowledged) << commands;
    return s_dde.positive;
}

} // namespace w16::apps_test
