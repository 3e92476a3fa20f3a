// Clipboard files from outside bytes: the Clipboard Viewer's reader refuses a file it cannot
// read whole or puts its formats on the clipboard; what it puts there is written out again and
// read back to the same file, and emptying the clipboard leaves no block or object behind.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "clipbrd/clipfile.h"
#include "gdi/display.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/verify.h"
#include "session/session_folder.h"

namespace {

constexpr w16::HandleKind kObjectKinds[] = {w16::HandleKind::Bitmap, w16::HandleKind::Palette,
                                            w16::HandleKind::MetaFile};

struct Fixture {
    Fixture() {
        VERIFY(session.component<w16::gdi::Display>()
                   .configure(w16::gdi::DisplayKind::Svga, 640, 480)
                   .ok());
        for (size_t i = 0; i < std::size(kObjectKinds); ++i)
            baseline[i] = session.handles().count(kObjectKinds[i]);
        blocks = session.component<w16::GlobalHeap>().live_count();
    }
    std::string contents(const char* name) const {
        std::ifstream in(folder.drive_c() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    w16::TempSessionFolder folder = w16::make_temp_session_folder();
    w16::Session session{folder.path()};
    w16::SessionScope scope{session};
    size_t baseline[std::size(kObjectKinds)] = {};
    size_t blocks = 0;
};

void check_nothing_left(Fixture& f) {
    VERIFY(OpenClipboard(0));
    VERIFY(EmptyClipboard());
    VERIFY(CloseClipboard());
    for (size_t i = 0; i < std::size(kObjectKinds); ++i)
        VERIFY(f.session.handles().count(kObjectKinds[i]) == f.baseline[i]);
    VERIFY(f.session.component<w16::GlobalHeap>().live_count() == f.blocks);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fixture = new Fixture;
    {
        std::ofstream out(fixture->folder.drive_c() / "IN.CLP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (ReadClipboardFile(0, "C:\\IN.CLP") == CLP_OK) {
        VERIFY(WriteClipboardFile(0, "C:\\ONCE.CLP") == CLP_OK);
        VERIFY(ReadClipboardFile(0, "C:\\ONCE.CLP") == CLP_OK);
        VERIFY(WriteClipboardFile(0, "C:\\TWICE.CLP") == CLP_OK);
        VERIFY(fixture->contents("ONCE.CLP") == fixture->contents("TWICE.CLP"));
    }
    check_nothing_left(*fixture);
    return 0;
}
