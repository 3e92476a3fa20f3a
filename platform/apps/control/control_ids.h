// Controls of the Control Panel's Printers dialog.
#pragma once

// Numbers the controls 101 to 114 without repeats, since a dialog tells its controls apart only by
// these values.
#define IDC_PRINTERS 101
#define IDC_DEFAULT 102
#define IDC_SETDEFAULT 103
#define IDC_PORT 104
#define IDC_CONNECT 105
#define IDC_NAME 106
#define IDC_DRIVER 107
#define IDC_ADD 108
#define IDC_REMOVE 109
#define IDC_HOSTLABEL 110
#define IDC_HOSTPRINTERS 111
#define IDC_CONNECTHOST 112
#define IDC_DISCONNECTHOST 113
#define IDC_CONNECTION 114
