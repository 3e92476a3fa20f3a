// GDI's API: fonts and text output.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "gdi/metafile_recorder.h"
#include "gdi/font_engine.h"
#include "gdi/gdi_api_support.h"
#include "gdi/text_renderer.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

namespace {

// Both font creation calls pass through here, so they treat the fields and the face name alike.
LogFontData logfont_of(const LOGFONT& lf) {
    LogFontData f;
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    f.escapement = lf.lfEscapement;
    f.orientation = lf.lfOrientation;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic;
    f.underline = lf.lfUnderline;
    f.strike_out = lf.lfStrikeOut;
    f.char_set = lf.lfCharSet;
    f.out_precision = lf.lfOutPrecision;
    f.clip_precision = lf.lfClipPrecision;
    f.quality = lf.lfQuality;
    f.pitch_and_family = lf.lfPitchAndFamily;
    // The name need not be terminated within its 32 bytes; the last byte is dropped then.
    std::memcpy(f.face_name.data(), lf.lfFaceName, LF_FACESIZE);
    f.face_name[LF_FACESIZE - 1] = 0;
    return f;
}

// Returns 0 when no session is current. The object only stores the request; the calls below obtain
// an actual font by realising it against a device context.
HFONT add_font(const LogFontData& f) {
    Session* session = Session::current();
    if (!session)
        return 0;
    return add_gdi_object(*session, std::make_unique<FontObject>(f));
}

// A string of `count` bytes; a negative count or a null string is refused.
bool text_of(LPCSTR s, int count, std::string_view& out) {
    if (count < 0 || (!s && count > 0))
        return false;
    out = std::string_view(s ? s : "", static_cast<size_t>(count));
    return true;
}

} // namespace

HFONT CreateFont(short nHeight, short nWidth, short nEscapement, short nOrientation, short fnWeight,
                 BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                 BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                 BYTE fbPitchAndFamily, LPCSTR lpszFace) {
    // Zeroed first, so a null face name leaves an empty string and a copied one is terminated.
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = fnWeight;
    lf.lfItalic = fbItalic;
    lf.lfUnderline = fbUnderline;
    lf.lfStrikeOut = fbStrikeOut;
    lf.lfCharSet = fbCharSet;
    lf.lfOutPrecision = fbOutputPrecision;
    lf.lfClipPrecision = fbClipPrecision;
    lf.lfQuality = fbQuality;
    lf.lfPitchAndFamily = fbPitchAndFamily;
    // A name of 40 characters is cut to 31, leaving the last byte as the terminator.
    if (lpszFace)
        std::strncpy(lf.lfFaceName, lpszFace, LF_FACESIZE - 1);
    return add_font(logfont_of(lf));
}

HFONT CreateFontIndirect(const LOGFONT* lplf) {
    if (!lplf)
        return 0;
    return add_font(logfont_of(*lplf));
}

// Measures the font as realised for this device context and converts the sizes to logical units.
// The result is built in a local, so a failed call leaves the caller's structure untouched.
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* lptm) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !lptm)
        return FALSE;
    RealizedFont f = FontEngine::of(dc->session()).realize(*dc, nullptr);
    if (!f.instance)
        return FALSE;
    const FontInstance& fi = *f.instance;
    const Mapping& m = dc->mapping();
    // A mapping whose axis is flipped gives negative sizes; abs keeps the metrics positive.
    auto h = [&](int v) { return to_short(std::abs(m.height_to_logical(v))); };
    auto w = [&](int v) { return to_short(std::abs(m.width_to_logical(v))); };
    TEXTMETRIC tm{};
    tm.tmHeight = h(fi.height());
    tm.tmAscent = h(fi.ascent());
    // Derived from the two converted values instead of being converted itself, so that ascent and
    // descent add up to the height after rounding. A height of 7 with an ascent of 5 gives 2.
    tm.tmDescent = to_short(tm.tmHeight - tm.tmAscent);
    tm.tmInternalLeading = h(fi.internal_leading());
    tm.tmExternalLeading = h(fi.external_leading());
    tm.tmAveCharWidth = w(fi.average_width());
    tm.tmMaxCharWidth = w(fi.max_width());
    tm.tmWeight = f.weight;
    tm.tmItalic = f.italic ? 1 : 0;
    tm.tmUnderlined = f.underline ? 1 : 0;
    tm.tmStruckOut = f.strike_out ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    // The low bit is set for variable pitch.
    tm.tmPitchAndFamily =
        static_cast<BYTE>((f.pitch_and_family & 0xF0) | (fi.fixed_pitch() ? 0 : TMPF_FIXED_PITCH) |
                          (f.device_face ? TMPF_DEVICE : 0));
    tm.tmCharSet = f.char_set;
    tm.tmOverhang = w(fi.overhang());
    tm.tmDigitizedAspectX = to_short(f.digitized_x);
    tm.tmDigitizedAspectY = to_short(f.digitized_y);
    *lptm = tm;
    return TRUE;
}

// Returns the number of characters copied, without the terminator, or 0 on failure.
short GetTextFace(HDC hdc, short cbBuffer, LPSTR lpszFace) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !lpszFace || cbBuffer <= 0)
        return 0;
    RealizedFont f = FontEngine::of(dc->session()).realize(*dc, nullptr);
    // One byte is held back for the terminator: "System" in a buffer of 4 becomes "Sys" and
    // returns 3, while a buffer of 1 receives only the terminator. The earlier check for cbBuffer
    // <= 0 keeps the subtraction from going negative.
    size_t n = std::min(f.face_name.size(), static_cast<size_t>(cbBuffer - 1));
    std::memcpy(lpszFace, f.face_name.data(), n);
    lpszFace[n] = 0;
    return static_cast<short>(n);
}

// A 0 can mean a bad context, a refused string or a failed measurement. GetTextExtentPoint does
// the same measuring but reports failure separately from the size.
DWORD GetTextExtent(HDC hdc, LPCSTR lpszString, short cbString) {
    DeviceContext* dc = dc_of(hdc);
    std::string_view text;
    if (!dc || !text_of(lpszString, cbString, text))
        return 0;
    auto size = text_extent(*dc, text);
    return size ? pack_point(*size) : 0;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR lpszString, short cbString, SIZE* lpSize) {
    DeviceContext* dc = dc_of(hdc);
    std::string_view text;
    if (!dc || !lpSize || !text_of(lpszString, cbString, text))
        return FALSE;
    auto size = text_extent(*dc, text);
    // lpSize is written only once the measurement has succeeded.
    if (!size)
        return FALSE;
    *lpSize = {to_short(size->x), to_short(size->y)};
    return TRUE;
}

BOOL GetCharWidth(HDC hdc, UINT uFirstChar, UINT uLastChar, LPINT lpnWidths) {
    DeviceContext* dc = dc_of(hdc);
    // The limit of 0xFF keeps the cast to uint8_t below lossless and the range within one byte's
    // characters.
    if (!dc || !lpnWidths || uFirstChar > uLastChar || uLastChar > 0xFF)
        return FALSE;
    RealizedFont f = FontEngine::of(dc->session()).realize(*dc, nullptr);
    if (!f.instance)
        return FALSE;
    // The range includes both ends and the output starts at index 0: 0x41 to 0x43 writes three
    // widths, so the caller's array needs uLastChar - uFirstChar + 1 places.
    for (UINT c = uFirstChar; c <= uLastChar; ++c)
        lpnWidths[c - uFirstChar] =
            to_short(dc->mapping().width_to_logical(f.instance->advance(static_cast<uint8_t>(c))));
    return TRUE;
}

// The plain form of ExtTextOut: no options, no rectangle and no spacing array. A null string is
// accepted when the count is 0.
BOOL TextOut(HDC hdc, short nXStart, short nYStart, LPCSTR lpszString, short cbString) {
    // A metafile context is tested for first, and the arguments go to the recorder before any of
    // the checks below; its result is returned as it is.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->text_out(nXStart, nYStart, lpszString, cbString);
    DeviceContext* dc = dc_of(hdc);
    std::string_view text;
    if (!dc || !text_of(lpszString, cbString, text))
        return FALSE;
    return draw_text(*dc, {nXStart, nYStart}, 0, nullptr, text, nullptr) ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC hdc, short nXStart, short nYStart, UINT fuOptions, const RECT* lprc,
                LPCSTR lpszString, UINT cbString, const short* lpDx) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->ext_text_out(nXStart, nYStart, fuOptions, lprc, lpszString, cbString, lpDx);
    DeviceContext* dc = dc_of(hdc);
    std::string_view text;
    // The count is unsigned here, so it is held to the largest positive short before text_of sees
    // it; 0xFFFF is refused just as TextOut refuses -1.
    if (!dc || cbString > 0x7FFF || !text_of(lpszString, cbString, text))
        return FALSE;
    // The rectangle is converted to the internal type, but draw_text receives a null pointer when
    // the caller gave none, so a missing rectangle stays distinct from an empty one.
    Rect box;
    if (lprc)
        box = {lprc->left, lprc->top, lprc->right, lprc->bottom};
    return draw_text(*dc, {nXStart, nYStart}, fuOptions, lprc ? &box : nullptr, text, lpDx) ? TRUE
                                                                                            : FALSE;
}

// Returns the former spacing, except on a metafile context, where the result is that of recording
// the call.
short SetTextCharacterExtra(HDC hdc, short nCharExtra) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETTEXTCHAREXTRA, {nCharExtra});
    DeviceContext* dc = dc_of(hdc);
    // 0 is an ordinary spacing, so failure is reported as 0x8000, which is -32768 as a short.
    if (!dc)
        return static_cast<short>(0x8000);
    short previous = dc->state().text_char_extra;
    dc->state().text_char_extra = nCharExtra;
    return previous;
}

short GetTextCharacterExtra(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? dc->state().text_char_extra : static_cast<short>(0x8000);
}

// Stores the extra space and the number of breaks it is meant for in the context's state; nothing
// is drawn or measured here.
short SetTextJustification(HDC hdc, short nBreakExtra, short nBreakCount) {
    // The record takes the parameters in reverse order, last argument first, so the count precedes
    // the extra.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETTEXTJUSTIFICATION, {nBreakCount, nBreakExtra});
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    // A count of zero or less switches justification off and clears both fields, so no extra is
    // left without breaks: an extra of 5 with a count of 0 stores 0 and 0.
    bool reset = nBreakCount <= 0;
    dc->state().break_extra = reset ? 0 : nBreakExtra;
    dc->state().break_count = reset ? 0 : nBreakCount;
    return 1;
}
