// The API's clipboard functions.
#include <cstring>

#include "kernel/atom_table.h"
#include "kernel/session.h"
#include "user/clipboard.h"
#include "user/window_manager.h"
#include "w16/api_user.h"

using namespace w16;
using namespace w16::user;

namespace {

// Gives null when no session is current. The functions that call it turn that null into their own
// failure value, FALSE or 0.
Clipboard* clipboard() {
    Session* session = Session::current();
    return session ? &Clipboard::of(*session) : nullptr;
}

} // namespace

BOOL OpenClipboard(HWND hwnd) {
    Clipboard* c = clipboard();
    return c && c->open(hwnd) ? TRUE : FALSE;
}

BOOL CloseClipboard(void) {
    Clipboard* c = clipboard();
    return c && c->close() ? TRUE : FALSE;
}

BOOL EmptyClipboard(void) {
    Clipboard* c = clipboard();
    return c && c->empty() ? TRUE : FALSE;
}

HWND GetClipboardOwner(void) {
    Clipboard* c = clipboard();
    return c ? c->owner() : 0;
}

HWND GetOpenClipboardWindow(void) {
    Clipboard* c = clipboard();
    return c ? c->open_window() : 0;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard* c = clipboard();
    return c ? c->set(format, data) : 0;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard* c = clipboard();
    return c ? c->get(format) : 0;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard* c = clipboard();
    return c && c->available(format) ? TRUE : FALSE;
}

short CountClipboardFormats(void) {
    Clipboard* c = clipboard();
    return c ? static_cast<short>(c->count()) : 0;
}

// Passing back each result walks the formats: 0 starts the walk and a result of 0 ends it. A
// caller that does not have the clipboard open also gets 0.
UINT EnumClipboardFormats(UINT format) {
    Clipboard* c = clipboard();
    if (!c || !c->opened_by_caller())
        return 0;
    return c->next_format(format);
}

// The atom serves as the format number, so GetClipboardFormatName finds the name again in the same
// table. IS_INTRESOURCE must be tested before *name, since such a value is an integer and not a
// readable pointer.
UINT RegisterClipboardFormat(LPCSTR name) {
    Session* session = Session::current();
    if (!session || !name || IS_INTRESOURCE(name) || !*name)
        return 0;
    return session->component<AtomTable>().add(name);
}

short GetClipboardFormatName(UINT format, LPSTR out, short size) {
    Session* session = Session::current();
    if (!session || !out || size <= 0 || format < 0xC000)
        return 0;
    auto name = session->component<AtomTable>().name(static_cast<uint16_t>(format));
    if (!name)
        return 0;
    // One byte is kept for the terminator: a name of 8 characters with size 5 copies 4, ends them
    // with 0 and returns 4.
    size_t count = std::min<size_t>(name->size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, name->data(), count);
    out[count] = 0;
    return static_cast<short>(count);
}

// The first match in the list's order wins, not in the clipboard's. An empty clipboard gives 0,
// while -1 means it holds data but none of the listed formats.
short GetPriorityClipboardFormat(UINT* list, short count) {
    Clipboard* c = clipboard();
    if (!c || !list || count <= 0)
        return 0;
    if (c->count() == 0)
        return 0;
    for (short i = 0; i < count; ++i)
        if (c->available(list[i]))
            return static_cast<short>(list[i]);
    return -1;
}

HWND SetClipboardViewer(HWND hwnd) {
    Clipboard* c = clipboard();
    Session* session = Session::current();
    // A non-null c implies a current session, so *session is reached only after the first test has
    // passed.
    if (!c || !find_window(*session, hwnd))
        return 0;
    return c->set_viewer(hwnd);
}

HWND GetClipboardViewer(void) {
    Clipboard* c = clipboard();
    return c ? c->viewer() : 0;
}

BOOL ChangeClipboardChain(HWND hwnd, HWND next) {
    Clipboard* c = clipboard();
    return c && c->change_chain(hwnd, next) ? TRUE : FALSE;
}
