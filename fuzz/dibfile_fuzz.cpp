// The library's BMP file loader over arbitrary bytes: the input is a file on the session's drive,
// read by LoadPackedDib as _LOADDIB reads it. Whatever the bytes, it is refused or gives a DIB
// whose block holds every byte its header promises; such a DIB saves to a file that loads back
// to the same DIB. Nothing is left behind and no file stays open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kernel/file_table.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/verify.h"

#include "../quillmar/quillmar_internal.h"
#include "fuzz_session.h"

// The system code calls it where it would show a message box, by the platform API's linkage.
extern "C" short FuzzMessageBox(HWND, LPCSTR text, LPCSTR, UINT) {
    VERIFY(text && *text);
    return IDOK;
}

namespace {

struct Fixture : w16::fuzz::FuzzSession {
    Fixture() : FuzzSession("dibfile-fuzz") {
        blocks = session.component<w16::GlobalHeap>().live_count();
    }
    size_t blocks = 0;
};

HANDLE load(const char* path) {
    OFSTRUCT of;
    HFILE file = OpenFile(path, &of, OF_READ);
    VERIFY(file != HFILE_ERROR);
    HANDLE dib = LoadPackedDib(file);
    _lclose(file);
    return dib;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fixture = new Fixture;
    {
        std::ofstream out(fixture->folder / "C" / "IN.BMP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    HANDLE dib = load("C:\\IN.BMP");
    if (dib) {
        auto* header = static_cast<LPBITMAPINFOHEADER>(GlobalLock(dib));
        VERIFY(header && DibFitsBlock(dib, header));
        DWORD bytes = PackedDibSize(header);
        GlobalUnlock(dib);
        VERIFY(_SAVEDIB(dib, const_cast<LPSTR>("C:\\OUT.BMP")) == 0);
        HANDLE again = load("C:\\OUT.BMP");
        VERIFY(again != 0);
        VERIFY(GlobalSize(again) >= bytes);
        VERIFY(std::memcmp(GlobalLock(again), GlobalLock(dib), bytes) == 0);
        GlobalUnlock(again);
        GlobalUnlock(dib);
        GlobalFree(again);
        GlobalFree(dib);
    }
    VERIFY(fixture->session.component<w16::FileTable>().open_count() == 0);
    VERIFY(fixture->session.component<w16::GlobalHeap>().live_count() == fixture->blocks);
    return 0;
}
