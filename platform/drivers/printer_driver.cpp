/*
 * Implements the driver entry points on top of a PrinterModel, which supplies whatever differs
 * from printer to printer. ExtDeviceMode and DeviceCapabilities build a DEVMODE in layers: the
 * model's defaults, then the device's profile section, then the caller's record, the last two
 * passing through merge_fields so that a value the model lacks does not displace a usable one.
 * ExtDeviceMode can then prompt, store and copy out the result, in that order. PrinterGeometry
 * starts from a caller's record instead and turns its paper, resolution, scale and orientation
 * into pixels.
 */
#include "printer_driver.h"

#include <string.h>

#include "printer_setup.h"

namespace {

// The fields common to all models; supported_fields adds colour and duplex where the model has
// them.
const DWORD kBaseFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH |
                          DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                          DM_YRESOLUTION | DM_TTOPTION;

// A record from a caller is read only as far as its size says, and never without its fields
// mask: anything shorter than the header up to dmFields is refused.
const UINT kHeaderSize = (UINT)offsetof(DEVMODE, dmOrientation);

// The same mask is reported to callers, in dmFields and for DC_FIELDS, and filters what
// merge_fields accepts, so what is announced and what is taken cannot drift apart.
DWORD supported_fields(const PrinterModel& m) {
    DWORD fields = kBaseFields;
    if (m.color)
        fields |= DM_COLOR;
    if (m.duplex)
        fields |= DM_DUPLEX;
    return fields;
}

// Returns NULL for an unknown id and leaves the fallback to the caller: merge_fields keeps the
// current paper, PrinterGeometry takes the model's first.
const PrinterPaper* find_paper(const PrinterModel& m, short id) {
    for (int i = 0; i < m.paperCount; ++i)
        if (m.papers[i].id == id)
            return &m.papers[i];
    return NULL;
}

// The first match in the model's order wins. With 204 x 196 listed before 204 x 98, a quality of
// 204 gives the former; the latter is reached by its quality code.
const PrinterResolution* find_resolution(const PrinterModel& m, short quality) {
    for (int i = 0; i < m.resolutionCount; ++i) {
        const PrinterResolution& r = m.resolutions[i];
        // A positive quality names the resolution in dots per inch.
        if (r.quality == quality || (quality > 0 && r.xDpi == quality))
            return &r;
    }
    return NULL;
}

// Looks at the vertical resolution alone: on a model with 204 x 196 and 204 x 98, a value of 98
// picks the second.
const PrinterResolution* find_y_resolution(const PrinterModel& m, short dpi) {
    for (int i = 0; i < m.resolutionCount; ++i)
        if (m.resolutions[i].yDpi == dpi)
            return &m.resolutions[i];
    return NULL;
}

BOOL has_source(const PrinterModel& m, short id) {
    for (int i = 0; i < m.sourceCount; ++i)
        if (m.sources[i].id == id)
            return TRUE;
    return FALSE;
}

short clamp_short(long value, long low, long high) {
    return (short)(value < low ? low : value > high ? high : value);
}

// Size, length and width change together, so the record does not name one sheet with the measures
// of another.
void set_paper(DEVMODE* dm, const PrinterPaper* paper) {
    dm->dmPaperSize = paper->id;
    dm->dmPaperLength = paper->length;
    dm->dmPaperWidth = paper->width;
}

// Stores the model's own quality code even if the caller asked in dots per inch: a request for 300
// is recorded as the code of the resolution it matched.
void set_resolution(DEVMODE* dm, const PrinterResolution* resolution) {
    dm->dmPrintQuality = resolution->quality;
    dm->dmYResolution = resolution->yDpi;
}

// Fills the whole record, which the later layers rely on when they leave a field alone. The model
// must have at least one paper, source and resolution, and its default indexes must lie within
// those arrays. A null device leaves the name empty.
void default_settings(const PrinterModel& m, LPCSTR device, DEVMODE* dm) {
    memset(dm, 0, sizeof *dm);
    if (device)
        lstrcpyn(dm->dmDeviceName, device, CCHDEVICENAME);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmDriverVersion = m.driverVersion;
    dm->dmSize = sizeof(DEVMODE);
    dm->dmDriverExtra = 0;
    dm->dmFields = supported_fields(m);
    dm->dmOrientation = m.defaultOrientation;
    set_paper(dm, &m.papers[m.defaultPaper]);
    dm->dmScale = 100;
    dm->dmCopies = m.defaultCopies;
    dm->dmDefaultSource = m.sources[0].id;
    set_resolution(dm, &m.resolutions[m.defaultResolution]);
    // On a colour model any default other than DMCOLOR_MONOCHROME, 0 included, means colour; a
    // model without colour is monochrome whatever its default says.
    dm->dmColor =
        m.color && m.defaultColor != DMCOLOR_MONOCHROME ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm->dmDuplex = m.duplex ? m.defaultDuplex : DMDUP_SIMPLEX;
    dm->dmTTOption = DMTT_SUBDEV;
}

// Takes from `in` the fields that its mask names and that this printer has. A value the printer
// cannot print is left at the current setting; counts are clamped to what it can do.
void merge_fields(const PrinterModel& m, DEVMODE* dm, const DEVMODE* in, DWORD fields) {
    // Drops fields the model lacks, so the colour and duplex checks below need not ask the model
    // again.
    fields &= supported_fields(m);
    if ((fields & DM_ORIENTATION) &&
        (in->dmOrientation == DMORIENT_PORTRAIT || in->dmOrientation == DMORIENT_LANDSCAPE))
        dm->dmOrientation = in->dmOrientation;
    if (fields & DM_PAPERSIZE) {
        if (const PrinterPaper* paper = find_paper(m, in->dmPaperSize))
            set_paper(dm, paper);
    }
    // Out-of-range scales are pulled to the nearest limit: 5 becomes 10 and 1000 becomes 400.
    if (fields & DM_SCALE)
        dm->dmScale = clamp_short(in->dmScale, 10, 400);
    if (fields & DM_COPIES)
        dm->dmCopies = clamp_short(in->dmCopies, 1, m.maxCopies);
    if ((fields & DM_DEFAULTSOURCE) && has_source(m, in->dmDefaultSource))
        dm->dmDefaultSource = in->dmDefaultSource;
    // The print quality takes precedence: when both fields are named, dmYResolution is not
    // consulted, even if the quality matches no resolution.
    if (fields & DM_PRINTQUALITY) {
        if (const PrinterResolution* r = find_resolution(m, in->dmPrintQuality))
            set_resolution(dm, r);
    } else if (fields & DM_YRESOLUTION) {
        if (const PrinterResolution* r = find_y_resolution(m, in->dmYResolution))
            set_resolution(dm, r);
    }
    if ((fields & DM_COLOR) && (in->dmColor == DMCOLOR_MONOCHROME || in->dmColor == DMCOLOR_COLOR))
        dm->dmColor = in->dmColor;
    if ((fields & DM_DUPLEX) && in->dmDuplex >= DMDUP_SIMPLEX && in->dmDuplex <= DMDUP_HORIZONTAL)
        dm->dmDuplex = in->dmDuplex;
    if ((fields & DM_TTOPTION) && in->dmTTOption >= DMTT_BITMAP && in->dmTTOption <= DMTT_SUBDEV)
        dm->dmTTOption = in->dmTTOption;
}

// A caller's record: only the fields inside its dmSize count.
BOOL merge_record(const PrinterModel& m, DEVMODE* dm, const DEVMODE* in) {
    // A refused record leaves dm untouched. The size is checked before anything else is read,
    // because the copy below trusts it.
    if (in->dmSize < kHeaderSize || in->dmSize > 0x1000)
        return FALSE;
    // Bytes past the end of a short record read as zero, and a record longer than DEVMODE is cut
    // to it, so private data after the structure is ignored.
    DEVMODE copy;
    memset(&copy, 0, sizeof copy);
    memcpy(&copy, in, in->dmSize < sizeof copy ? in->dmSize : sizeof copy);
    DWORD fields = copy.dmFields;
    // Each entry gives the offset just past a two-byte member, that is, the smallest dmSize that
    // holds the field whole.
    static const struct {
        DWORD field;
        size_t end;
    } kEnds[] = {
        {DM_ORIENTATION, offsetof(DEVMODE, dmOrientation) + 2},
        {DM_PAPERSIZE, offsetof(DEVMODE, dmPaperSize) + 2},
        {DM_PAPERLENGTH, offsetof(DEVMODE, dmPaperLength) + 2},
        {DM_PAPERWIDTH, offsetof(DEVMODE, dmPaperWidth) + 2},
        {DM_SCALE, offsetof(DEVMODE, dmScale) + 2},
        {DM_COPIES, offsetof(DEVMODE, dmCopies) + 2},
        {DM_DEFAULTSOURCE, offsetof(DEVMODE, dmDefaultSource) + 2},
        {DM_PRINTQUALITY, offsetof(DEVMODE, dmPrintQuality) + 2},
        {DM_COLOR, offsetof(DEVMODE, dmColor) + 2},
        {DM_DUPLEX, offsetof(DEVMODE, dmDuplex) + 2},
        {DM_YRESOLUTION, offsetof(DEVMODE, dmYResolution) + 2},
        {DM_TTOPTION, offsetof(DEVMODE, dmTTOption) + 2},
    };
    // A record ending right after dmOrientation keeps only DM_ORIENTATION, whatever else its mask
    // claims; one ending a byte earlier loses that too.
    for (const auto& e : kEnds)
        if (e.end > in->dmSize)
            fields &= ~e.field;
    merge_fields(m, dm, &copy, fields);
    return TRUE;
}

// The profile keys and the fields they hold.
struct ProfileKey {
    const char* key;
    DWORD field;
    // A pointer to member lets reading and writing walk one table, so both agree on which key
    // holds which field.
    short DEVMODE::*member;
};
// Scale and the TrueType option have no key, so they come from the defaults each time unless the
// caller's record sets them.
const ProfileKey kProfileKeys[] = {
    {"Orientation", DM_ORIENTATION, &DEVMODE::dmOrientation},
    {"PaperSize", DM_PAPERSIZE, &DEVMODE::dmPaperSize},
    {"DefaultSource", DM_DEFAULTSOURCE, &DEVMODE::dmDefaultSource},
    {"Copies", DM_COPIES, &DEVMODE::dmCopies},
    {"PrintQuality", DM_PRINTQUALITY, &DEVMODE::dmPrintQuality},
    {"Color", DM_COLOR, &DEVMODE::dmColor},
    {"Duplex", DM_DUPLEX, &DEVMODE::dmDuplex},
};

// "[DEVICE,PORT]", or "[DEVICE]" without a port.
void profile_section(LPCSTR device, LPCSTR port, char* section, int size) {
    lstrcpyn(section, device, size);
    if (port && *port) {
        int length = lstrlen(section);
        // Needs room for the comma and the terminator. With a size of 96, a name of 94 characters
        // still gets its comma but none of the port, and one of 95 is left as it is.
        if (length + 1 < size) {
            section[length] = ',';
            lstrcpyn(section + length + 1, port, size - length - 1);
        }
    }
}

short read_key(LPCSTR section, LPCSTR key, short fallback, LPCSTR profile) {
    // A missing key leaves the value; a profile file other than WIN.INI is read when given.
    const short kMissing = -32768;
    // Narrowing to short before the comparison makes the marker match even if the profile call
    // returns it as an unsigned value. A stored -32768 therefore counts as missing.
    short value = profile ? (short)GetPrivateProfileInt(section, key, kMissing, profile)
                          : (short)GetProfileInt(section, key, kMissing);
    return value == kMissing ? fallback : value;
}

void read_profile(const PrinterModel& m, DEVMODE* dm, LPCSTR device, LPCSTR port, LPCSTR profile) {
    char section[96];
    profile_section(device, port, section, sizeof section);
    DEVMODE stored = *dm;
    DWORD fields = 0;
    for (const ProfileKey& k : kProfileKeys) {
        // The current setting is the fallback, so a missing key merges back the value already
        // there, although the mask names every key.
        stored.*k.member = read_key(section, k.key, dm->*k.member, profile);
        fields |= k.field;
    }
    // The profile may have been edited by hand: its values go through the same checks.
    merge_fields(m, dm, &stored, fields);
}

BOOL write_profile(const DEVMODE* dm, LPCSTR device, LPCSTR port, LPCSTR profile) {
    char section[96];
    char value[16];
    profile_section(device, port, section, sizeof section);
    BOOL ok = TRUE;
    // Every key is written, those of things the printer cannot change too, so the section
    // always tells the whole setting.
    for (const ProfileKey& k : kProfileKeys) {
        // A short takes at most six characters in decimal, so it fits the buffer with its
        // terminator.
        wsprintf(value, "%d", dm->*k.member);
        BOOL written = profile ? WritePrivateProfileString(section, k.key, value, profile)
                               : WriteProfileString(section, k.key, value);
        // The write comes before this test, so one failed key does not stop the others from being
        // written; the failure still shows in the result.
        ok = ok && written;
    }
    // The keys reach the disk together, as one replacement of the file: a kill leaves the old
    // settings or the new ones, never some of each.
    BOOL committed = profile ? WritePrivateProfileString(NULL, NULL, NULL, profile)
                             : WriteProfileString(NULL, NULL, NULL);
    return ok && committed;
}

// Multiplies in long before dividing, and truncates: 2400 pixels at 200 % become 1200. The scale
// must not be 0, which PrinterGeometry ensures by clamping it to at least 10.
short scaled(long pixels, short scale) {
    return (short)(pixels * 100 / scale);
}

} // namespace

// Returns 1 for success and 0 when the local heap cannot be set up. A module with no heap has
// nothing to prepare and succeeds.
short DriverEntry(HINSTANCE, WORD wDataSeg, WORD cbHeapSize, LPSTR) {
    return cbHeapSize == 0 || LocalInit(wDataSeg, 0, cbHeapSize) ? 1 : 0;
}

short ExtDeviceMode(HWND hWnd, HMODULE hModule, LPDEVMODE lpdmOutput, LPSTR lpszDevice,
                    LPSTR lpszPort, LPDEVMODE lpdmInput, LPSTR lpszProfile, WORD wMode) {
    // Mode 0 asks for the size of the record to allocate, so it is answered before the device name
    // is looked at.
    if (wMode == 0)
        return (short)sizeof(DEVMODE);
    if (!lpszDevice || !*lpszDevice)
        return -1;
    const PrinterModel& m = DriverModel(lpszDevice, lpszPort);
    // The settings are worked out in this local record and copied out last, so the caller may pass
    // the same buffer for input and output.
    DEVMODE dm;
    default_settings(m, lpszDevice, &dm);
    read_profile(m, &dm, lpszDevice, lpszPort, lpszProfile);
    if ((wMode & DM_MODIFY) && lpdmInput && !merge_record(m, &dm, lpdmInput))
        return -1;
    // The dialog comes after the merge, so it opens on the caller's values, and before the store,
    // so a cancel leaves both the profile and the output record unchanged.
    if (wMode & DM_PROMPT) {
        SetupRequest request;
        request.model = &m;
        request.settings = &dm;
        request.device = lpszDevice;
        request.port = lpszPort;
        if (RunSetupDialog(hWnd, hModule, &request) != IDOK)
            return IDCANCEL;
    }
    // A failed store returns before the copy, so the output record is not filled in that case
    // either.
    if ((wMode & DM_UPDATE) && !write_profile(&dm, lpszDevice, lpszPort, lpszProfile))
        return -1;
    if ((wMode & DM_COPY) && lpdmOutput)
        memcpy(lpdmOutput, &dm, sizeof dm);
    return IDOK;
}

// List queries return the number of entries whether or not an output buffer is given, so a caller
// can ask with NULL first and then allocate. No buffer size is passed: the buffer must hold the
// full list.
DWORD DeviceCapabilities(LPSTR lpszDevice, LPSTR lpszPort, WORD nIndex, LPSTR lpOutput,
                         LPDEVMODE lpdmInput) {
    const PrinterModel& m = DriverModel(lpszDevice, lpszPort);
    DEVMODE dm;
    default_settings(m, lpszDevice, &dm);
    // The profile section is named after the device, so without one the defaults stand.
    if (lpszDevice)
        read_profile(m, &dm, lpszDevice, lpszPort, NULL);
    if (lpdmInput && !merge_record(m, &dm, lpdmInput))
        return (DWORD)-1;
    switch (nIndex) {
    case DC_FIELDS:
        return supported_fields(m);
    case DC_PAPERS:
        if (lpOutput)
            for (int i = 0; i < m.paperCount; ++i)
                ((WORD*)lpOutput)[i] = (WORD)m.papers[i].id;
        return (DWORD)m.paperCount;
    case DC_PAPERSIZE: // POINTs of tenths of a millimetre
        if (lpOutput)
            for (int i = 0; i < m.paperCount; ++i) {
                ((POINT*)lpOutput)[i].x = m.papers[i].width;
                ((POINT*)lpOutput)[i].y = m.papers[i].length;
            }
        return (DWORD)m.paperCount;
    case DC_PAPERNAMES: // 64 characters each
        // A name is cut to 63 characters plus its terminator, so entry i starts at byte 64 * i.
        if (lpOutput)
            for (int i = 0; i < m.paperCount; ++i)
                lstrcpyn(lpOutput + 64 * i, m.papers[i].name, 64);
        return (DWORD)m.paperCount;
    case DC_BINS:
        if (lpOutput)
            for (int i = 0; i < m.sourceCount; ++i)
                ((WORD*)lpOutput)[i] = (WORD)m.sources[i].id;
        return (DWORD)m.sourceCount;
    case DC_BINNAMES: // 24 characters each
        if (lpOutput)
            for (int i = 0; i < m.sourceCount; ++i)
                lstrcpyn(lpOutput + 24 * i, m.sources[i].name, 24);
        return (DWORD)m.sourceCount;
    case DC_ENUMRESOLUTIONS: // pairs of LONGs: x and y dots per inch
        if (lpOutput)
            for (int i = 0; i < m.resolutionCount; ++i) {
                ((LONG*)lpOutput)[2 * i] = m.resolutions[i].xDpi;
                ((LONG*)lpOutput)[2 * i + 1] = m.resolutions[i].yDpi;
            }
        return (DWORD)m.resolutionCount;
    case DC_DUPLEX:
        return m.duplex ? 1 : 0;
    case DC_SIZE:
        return sizeof(DEVMODE);
    case DC_EXTRA:
        return 0;
    case DC_VERSION:
        return DM_SPECVERSION;
    case DC_DRIVER:
        return m.driverVersion;
    case DC_ORIENTATION: // landscape turns the page by 90 degrees
        return 90;
    case DC_COPIES:
        return (DWORD)m.maxCopies;
    case DC_TRUETYPE:
        return 0x3; // as bitmaps or as soft fonts
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
        short w = m.papers[0].width, l = m.papers[0].length;
        for (int i = 1; i < m.paperCount; ++i) {
            const PrinterPaper& p = m.papers[i];
            // Areas are compared in long because a product of two sheet sides is far beyond a
            // short. With Letter, Legal and A4, the minimum stays at Letter (2159 x 2794) and the
            // maximum moves to Legal (2159 x 3556).
            bool smaller = p.width * (long)p.length < w * (long)l;
            if (smaller == (nIndex == DC_MINEXTENT)) {
                w = p.width;
                l = p.length;
            }
        }
        // Width goes in the low word and length in the high word.
        return (DWORD)MAKELONG(w, l);
    }
    }
    return (DWORD)-1;
}

BOOL PrinterGeometry(LPCDEVMODE lpSettings, W16PRINTERGEOMETRY* g) {
    if (!lpSettings || !g)
        return FALSE;
    const PrinterModel& m = DriverModelOf(lpSettings);
    const PrinterPaper* paper = find_paper(m, lpSettings->dmPaperSize);
    // An unknown paper or quality falls back to the model's first entry, so a record with odd
    // values still yields a page.
    if (!paper)
        paper = &m.papers[0];
    const PrinterResolution* resolution = find_resolution(m, lpSettings->dmPrintQuality);
    if (!resolution)
        resolution = &m.resolutions[0];
    // The printable sizes of a paper are in pixels of the model's first resolution, so that entry
    // is the base for the others: 2400 pixels at 300 dpi become 1200 at 150.
    const PrinterResolution& base = m.resolutions[0];
    // A scale of 0 counts as unset and means 100 %; clamping it directly would give 10.
    short scale = clamp_short(lpSettings->dmScale ? lpSettings->dmScale : 100, 10, 400);

    // A scale above 100 % makes everything larger on paper: fewer pixels fit the same sheet.
    long cxPage = (long)paper->cxPrintable * resolution->xDpi / base.xDpi;
    long cyPage = (long)paper->cyPrintable * resolution->yDpi / base.yDpi;
    // Sheet sizes are in tenths of a millimetre, 254 to the inch, and adding 127 rounds to the
    // nearest pixel: 2159 at 300 dpi gives 2550.
    long cxPaper = ((long)paper->width * resolution->xDpi + 127) / 254;
    long cyPaper = ((long)paper->length * resolution->yDpi + 127) / 254;
    // The sheet is never narrower than its printable area, or the offset below would be negative.
    // A4 at 204 dpi comes to 1687 pixels, so with 1728 printable it is raised to 1728.
    if (cxPaper < cxPage)
        cxPaper = cxPage;
    if (cyPaper < cyPage)
        cyPaper = cyPage;
    short w = scaled(cxPage, scale), h = scaled(cyPage, scale);
    short pw = scaled(cxPaper, scale), ph = scaled(cyPaper, scale);
    // The printable area is centred on the sheet: 2400 of 2550 pixels leaves an offset of 75, a
    // quarter inch at 300 dpi.
    short ox = (short)((pw - w) / 2), oy = (short)((ph - h) / 2);
    // The resolution shrinks along with the page. At 200 %, 300 dpi is reported as 150, so an inch
    // drawn by that figure covers two inches of paper.
    short xDpi = scaled(resolution->xDpi, scale), yDpi = scaled(resolution->yDpi, scale);
    // All four pairs turn together. The resolutions must be swapped too, since they can differ
    // between the axes, as with 204 x 196.
    if (lpSettings->dmOrientation == DMORIENT_LANDSCAPE) {
        short t;
        t = w, w = h, h = t;
        t = pw, pw = ph, ph = t;
        t = ox, ox = oy, oy = t;
        t = xDpi, xDpi = yDpi, yDpi = t;
    }
    g->cxPage = w;
    g->cyPage = h;
    g->cxPaper = pw;
    g->cyPaper = ph;
    g->xOffset = ox;
    g->yOffset = oy;
    g->xDpi = xDpi;
    g->yDpi = yDpi;
    // The record has not been through merge_fields here, so its colour setting counts only if the
    // model prints colour.
    g->fColor = m.color && lpSettings->dmColor == DMCOLOR_COLOR;
    g->cyBand = m.cyBand;
    // A band height of 0 means no banding, and so no text band.
    g->fTextBand = m.cyBand != 0;
    return TRUE;
}
