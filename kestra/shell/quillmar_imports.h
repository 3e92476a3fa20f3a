// The library functions Kestra calls, bound to Quillmar by ordinal when the program is loaded.
#pragma once

#include <w16/module.h>

#include "../../quillmar/quillmar.h"

// The library ordinals Kestra binds; each binds when the program is loaded.
#define KESTRA_IMPORTS(X)                                                                          \
    X(2, _BITMAPTODIB)                                                                             \
    X(3, _CHANGEBITMAPFORMAT)                                                                      \
    X(5, _COPYSCREENTOBITMAP)                                                                      \
    X(6, _COPYSCREENTODIB)                                                                         \
    X(7, _COPYWINDOWTOBITMAP)                                                                      \
    X(8, _COPYWINDOWTODIB)                                                                         \
    X(10, _DESTROYDIB)                                                                             \
    X(12, _DIBHEIGHT)                                                                              \
    X(15, _DIBWIDTH)                                                                               \
    X(17, _GETSYSTEMPALETTE)                                                                       \
    X(18, _LOADDIB)                                                                                \
    X(20, _PAINTDIB)                                                                               \
    X(23, _PRINTDIB)                                                                               \
    X(24, _PRINTSCREEN)                                                                            \
    X(25, _PRINTWINDOW)                                                                            \
    X(26, _SAVEDIB)                                                                                \
    X(29, KILLHK)                                                                                  \
    X(30, CREATEHK)

// Every export's type comes from the library's own list; only the imported ones become slots.
#define KESTRA_SLOT_TYPE(ordinal, name, result, parameters) typedef result(*name##_SLOT) parameters;
QUILLMAR_EXPORTS(KESTRA_SLOT_TYPE)
#undef KESTRA_SLOT_TYPE

#define KESTRA_DECLARE_SLOT(ordinal, name) extern name##_SLOT name;
KESTRA_IMPORTS(KESTRA_DECLARE_SLOT)
#undef KESTRA_DECLARE_SLOT
