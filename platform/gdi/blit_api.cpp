// GDI's API: BitBlt, PatBlt and StretchBlt.
#include "gdi/metafile_recorder.h"
#include "gdi/device_context.h"
#include "gdi/gdi_api_support.h"
#include "gdi/raster.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

BOOL BitBlt(HDC hdcDest, short x, short y, short width, short height, HDC hdcSrc, short xSrc,
            short ySrc, DWORD rop) {
    // A metafile context has no surface to draw on, so the call is recorded instead. Giving the
    // same width and height for source and destination makes it a stretch at 1:1.
    if (MetaFileRecorder* mf = recorder_of(hdcDest))
        return mf->stretch_blt(x, y, width, height, hdcSrc, xSrc, ySrc, width, height, rop);
    DeviceContext* dst = dc_of(hdcDest);
    if (!dst)
        return FALSE;
    // The source context is looked up only when the raster operation reads it: with PATCOPY or
    // BLACKNESS, hdcSrc may be 0 and src stays null.
    DeviceContext* src = rop3_uses_source(rop3_function(rop)) ? dc_of(hdcSrc) : nullptr;
    return bit_blt(*dst, {x, y, width, height}, src, {xSrc, ySrc}, rop) ? TRUE : FALSE;
}

BOOL PatBlt(HDC hdc, short x, short y, short width, short height, DWORD rop) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_PATBLT, {meta_low(rop), meta_high(rop), height, width, y, x});
    // dc is tested before it is dereferenced, so an unknown context gives FALSE.
    DeviceContext* dc = dc_of(hdc);
    return dc && pat_blt(*dc, {x, y, width, height}, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC hdcDest, short x, short y, short width, short height, HDC hdcSrc, short xSrc,
                short ySrc, short widthSrc, short heightSrc, DWORD rop) {
    if (MetaFileRecorder* mf = recorder_of(hdcDest))
        return mf->stretch_blt(x, y, width, height, hdcSrc, xSrc, ySrc, widthSrc, heightSrc, rop);
    DeviceContext* dst = dc_of(hdcDest);
    if (!dst)
        return FALSE;
    DeviceContext* src = rop3_uses_source(rop3_function(rop)) ? dc_of(hdcSrc) : nullptr;
    return stretch_blt(*dst, {x, y, width, height}, src, {xSrc, ySrc, widthSrc, heightSrc}, rop)
               ? TRUE
               : FALSE;
}
