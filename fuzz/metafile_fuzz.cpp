// Metafile playback of arbitrary bytes: the input is a whole metafile (header and records, after
// a placeable file's 22-byte header when it has one, so that real files seed it), held in a
// buffer of exactly its size so the sanitizer catches any read past it. It is played
// onto a memory bitmap and onto a recording context; afterwards no object the records made may
// be left, and the recording must itself be a metafile that plays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/metafile_player.h"
#include "kernel/session.h"
#include "kernel/verify.h"
#include "windows.h"

namespace {

constexpr w16::HandleKind kObjectKinds[] = {w16::HandleKind::Pen, w16::HandleKind::Brush,
                                            w16::HandleKind::Font, w16::HandleKind::Palette,
                                            w16::HandleKind::Region};

struct Fixture {
    Fixture() : session("/nonexistent"), scope(session) {
        VERIFY(session.component<w16::gdi::Display>()
                   .configure(w16::gdi::DisplayKind::Svga, 640, 480)
                   .ok());
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 64, 64);
        DeleteDC(screen);
        SelectObject(dc, bitmap);
        // What there is before any input: the stock objects. The handle table's own counts
        // are kept as handles come and go, so the check after each input costs nothing.
        for (size_t i = 0; i < std::size(kObjectKinds); ++i)
            baseline[i] = session.handles().count(kObjectKinds[i]);
        VERIFY(w16::gdi::count_live_objects(session, w16::HandleKind::Pen) == 0);
    }
    w16::Session session;
    w16::SessionScope scope;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    size_t baseline[std::size(kObjectKinds)] = {};
};

void check_no_objects_left(Fixture& fixture) {
    for (size_t i = 0; i < std::size(kObjectKinds); ++i)
        VERIFY(fixture.session.handles().count(kObjectKinds[i]) == fixture.baseline[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fixture = new Fixture;
    constexpr size_t kPlaceableHeader = 22;
    if (size >= kPlaceableHeader && w16::gdi::read_dword(data) == w16::gdi::kPlaceableKey) {
        data += kPlaceableHeader;
        size -= kPlaceableHeader;
    }
    auto bytes = std::make_unique<uint8_t[]>(size);
    if (size)
        std::memcpy(bytes.get(), data, size);
    std::span<const uint8_t> metafile(bytes.get(), size);

    SaveDC(fixture->dc);
    {
        w16::gdi::MetaFilePlayer player(fixture->dc);
        (void)player.play(metafile);
    }
    RestoreDC(fixture->dc, -1);
    check_no_objects_left(*fixture);

    HDC recording = CreateMetaFile(nullptr);
    {
        w16::gdi::MetaFilePlayer player(recording);
        (void)player.play(metafile);
    }
    HMETAFILE recorded = CloseMetaFile(recording);
    VERIFY(recorded != 0);
    SaveDC(fixture->dc);
    VERIFY(PlayMetaFile(fixture->dc, recorded));
    RestoreDC(fixture->dc, -1);
    VERIFY(DeleteMetaFile(recorded));
    check_no_objects_left(*fixture);
    return 0;
}
