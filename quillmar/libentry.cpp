// The library's entry points and its module definition: the load entry the platform runs once
// when the library is first loaded, WEP at its unloading, and the export table by ordinal.
#include <w16/module.h>

#include "quillmar_internal.h"

HINSTANCE LibraryInstance;

static short LibEntry(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine) {
    if (cbHeapSize != 0)
        if (!LocalInit(wDataSeg, 0, cbHeapSize))
            return 0;
    return LibraryInit(hInstance, wDataSeg, cbHeapSize, lpszCmdLine);
}

short LibraryInit(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine) {
    (void)wDataSeg;
    (void)lpszCmdLine;
    LibraryInstance = hInstance;
    if (cbHeapSize != 0)
        UnlockSegment((UINT)-1);
    HotkeyCount = 0;
    return 1;
}

short WEP(short nExitType) {
    (void)nExitType;
    return 1;
}

short ___EXPORTEDSTUB(void) {
    return 0;
}

#define QUILLMAR_EXPORT_ENTRY(ordinal, name, result, parameters) W16_EXPORT(ordinal, name),
static const W16Export Exports[] = {QUILLMAR_EXPORTS(QUILLMAR_EXPORT_ENTRY)};
#undef QUILLMAR_EXPORT_ENTRY

W16_MODULE_DEFINITION(.kind = W16_MODULE_LIBRARY, .name = "QUILLMAR",
                      .description = "Functions used in Quillmar", .heap_size = 8192,
                      .stack_size = 0, .exports = Exports, .export_count = W16_COUNTOF(Exports),
                      .library_entry = LibEntry)
