// The Windows 3.1 API as the w16 platform provides it to programs, libraries and drivers.
// Written for this platform: every declaration and value here is ours, with Win16 widths
// (see w16/api_types.h). The names WNDPROC, ABOUTPROC, ABORTPROC, DLGPROC, KBPROC and
// SetDefaultPrinter are left free for the programs' own functions; the procedure pointer types
// are called WNDPROCPTR, DLGPROCPTR and so on.
#pragma once

#include "w16/api_types.h"
#include "w16/api_kernel.h"
#include "w16/api_files.h"
#include "w16/api_modules.h"
#include "w16/api_gdi.h"
#include "w16/api_dib.h"
#include "w16/api_metafile.h"
#include "w16/api_text.h"
#include "w16/api_user.h"
#include "w16/api_dialogs.h"
#include "w16/api_print.h"
