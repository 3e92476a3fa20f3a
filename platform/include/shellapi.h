// The shell's functions that programs call: the icons of a program file, as Program Manager and
// the file manager show them.
#pragma once

#include "w16/api_types.h"

W16_BEGIN_DECLS

// The icon `nIconIndex` (0 the first) of a program or library file, as a new icon that belongs to
// the calling instance `hInst` and goes with DestroyIcon or with that instance. With an index of
// 0xFFFF the answer is the number of icons the file holds instead. NULL when the file holds no
// icon of that index, 1 when it is no program or library at all.
W16_API HICON ExtractIcon(HINSTANCE hInst, LPCSTR lpszExeFileName, UINT nIconIndex);

W16_END_DECLS
