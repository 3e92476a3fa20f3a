// Kestra's metafile readers over arbitrary bytes: the input is written as a .WMF and as a .CLP
// file on the session's drive and read by the program's own ReadMetafileFile, as Metafile ->
// Printer and Metafile -> Clipboard read a chosen file. Whatever the bytes, the reader refuses
// them with its message or leaves a metafile whose bits are all there; nothing is left behind
// once the program lets its metafile go, and no file stays open. Playing what it reads is the
// metafile player's own target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gdi/display.h"
#include "kernel/file_table.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/verify.h"

#include "../kestra/shell/kestra.h"
#include "fuzz_session.h"

// What the readers use of the rest of the program. Their messages are counted, not shown.
HWND MainWindow;
WORD ChosenFileNameOffset;
WORD ChosenFileExtensionOffset;
static unsigned s_messages;

// The system code calls it where it would show a message box, by the platform API's linkage.
extern "C" short FuzzMessageBox(HWND, LPCSTR text, LPCSTR, UINT) {
    VERIFY(text && *text);
    ++s_messages;
    return IDOK;
}

namespace {

struct Fixture : w16::fuzz::FuzzSession {
    Fixture() : FuzzSession("kestra-readers-fuzz") {
        VERIFY(session.component<w16::gdi::Display>()
                   .configure(w16::gdi::DisplayKind::Svga, 640, 480)
                   .ok());
        blocks = session.component<w16::GlobalHeap>().live_count();
    }
    size_t blocks = 0;
};

void read_as(Fixture& fixture, const char* name, const uint8_t* data, size_t size) {
    {
        std::ofstream out(fixture.folder / "C" / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    char path[PATH_SIZE];
    lstrcpy(path, "C:\\");
    lstrcat(path, name);
    ChosenFileNameOffset = 3;
    ChosenFileExtensionOffset = 3 + 3;
    if (ReadMetafileFile(path) && MetafileInMemory) {
        VERIFY(CurrentMetafile != 0);
        HGLOBAL bits = GetMetaFileBits(CurrentMetafile);
        VERIFY(bits != 0);
        CurrentMetafile = SetMetaFileBits(bits);
        VERIFY(CurrentMetafile != 0);
    }
    DropOwnedMetafile();
    VERIFY(fixture.session.component<w16::FileTable>().open_count() == 0);
    VERIFY(fixture.session.component<w16::GlobalHeap>().live_count() == fixture.blocks);
    VERIFY(fixture.session.handles().count(w16::HandleKind::MetaFile) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fixture = new Fixture;
    read_as(*fixture, "IN.WMF", data, size);
    read_as(*fixture, "IN.CLP", data, size);
    return 0;
}
