// PROGMAN.INI from outside bytes: Program Manager reads any file into groups and items within
// its limits, and what it saves reads back as the same groups, items and options.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

#include "kernel/profile_store.h"
#include "kernel/session.h"
#include "kernel/verify.h"
#include "progman/progman.h"
#include "session/session_folder.h"

HWND ManagerWindow;
HINSTANCE Instance;

namespace {

struct Fixture {
    // The order of the members matters: the session is built from the folder's path and the scope
    // from the session.
    w16::TempSessionFolder folder = w16::make_temp_session_folder();
    w16::Session session{folder.path()};
    w16::SessionScope scope{session};
    std::filesystem::path ini = folder.drive_c() / "WINDOWS" / "PROGMAN.INI";
};

struct Snapshot {
    WORD count = 0;
    PROGMANOPTIONS options{};
    // Held on the heap, since it has room for MAX_GROUPS groups whatever the count is.
    std::unique_ptr<PROGRAMGROUP[]> groups = std::make_unique<PROGRAMGROUP[]>(MAX_GROUPS);
};

Snapshot take() {
    Snapshot s;
    s.count = GroupCount;
    s.options = Options;
    // A copy is needed because the next LoadGroups fills the same globals again.
    std::memcpy(s.groups.get(), Groups, sizeof(PROGRAMGROUP) * MAX_GROUPS);
    return s;
}

void check_limits() {
    VERIFY(GroupCount <= MAX_GROUPS);
    for (WORD i = 0; i < GroupCount; ++i) {
        const PROGRAMGROUP& g = Groups[i];
        // strnlen gives NAME_SIZE when no terminator lies within the field, so a smaller result
        // proves that the name ends.
        VERIFY(strnlen(g.szName, NAME_SIZE) < NAME_SIZE);
        VERIFY(g.wItems <= MAX_ITEMS);
        // -1 stands for no selection and is the only value an empty group can pass with; with 3
        // items, -1 to 2 pass.
        VERIFY(g.nSelected >= -1 && g.nSelected < static_cast<short>(g.wItems));
        VERIFY(!g.bPlaced ||
               (g.rcWindow.right > g.rcWindow.left && g.rcWindow.bottom > g.rcWindow.top));
        for (WORD j = 0; j < g.wItems; ++j) {
            VERIFY(strnlen(g.Items[j].szName, NAME_SIZE) < NAME_SIZE);
            VERIFY(strnlen(g.Items[j].szCommand, COMMAND_SIZE) < COMMAND_SIZE);
            VERIFY(strnlen(g.Items[j].szDirectory, COMMAND_SIZE) < COMMAND_SIZE);
        }
    }
}

// Compares the globals as they are now with an earlier snapshot. The counts are compared before
// the loops that rely on them, so both sides are indexed within the same range. The selected item
// is not compared.
void check_same(const Snapshot& s) {
    VERIFY(GroupCount == s.count);
    VERIFY(Options.bAutoArrange == s.options.bAutoArrange);
    VERIFY(Options.bMinimizeOnUse == s.options.bMinimizeOnUse);
    VERIFY(Options.bSaveSettings == s.options.bSaveSettings);
    for (WORD i = 0; i < GroupCount; ++i) {
        const PROGRAMGROUP &a = Groups[i], &b = s.groups[i];
        VERIFY(std::strcmp(a.szName, b.szName) == 0);
        VERIFY(a.wItems == b.wItems);
        VERIFY(a.bPlaced == b.bPlaced);
        // The rectangle and the iconic state have to survive only for a placed group.
        VERIFY(!a.bPlaced || (EqualRect(&a.rcWindow, &b.rcWindow) && a.bIconic == b.bIconic));
        for (WORD j = 0; j < a.wItems; ++j) {
            VERIFY(std::strcmp(a.Items[j].szName, b.Items[j].szName) == 0);
            VERIFY(std::strcmp(a.Items[j].szCommand, b.Items[j].szCommand) == 0);
            VERIFY(std::strcmp(a.Items[j].szDirectory, b.Items[j].szDirectory) == 0);
            VERIFY(a.Items[j].bMinimized == b.Items[j].bMinimized);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made at the first input and never deleted, so every input reuses one session and overwrites
    // the same file.
    static Fixture* fixture = new Fixture;
    {
        // The inner block closes the stream, so the bytes are in the file before the groups are
        // loaded.
        std::ofstream out(fixture->ini, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    w16::ProfileStore& profiles = fixture->session.component<w16::ProfileStore>();
    // The file was just replaced directly, without going through the profile store.
    profiles.flush();
    LoadGroups();
    check_limits();
    Snapshot first = take();
    VERIFY(SaveGroups());
    profiles.flush();
    LoadGroups();
    // The comparison is with the first load, not with the input's bytes: whatever loading made of
    // them must survive a save and a second load.
    check_same(first);
    return 0;
}
