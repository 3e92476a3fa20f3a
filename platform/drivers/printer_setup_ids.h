// Controls of the drivers' setup dialog, shared by its template and its procedure.
#ifndef PRINTER_SETUP_IDS_H
#define PRINTER_SETUP_IDS_H

#define IDC_PORTRAIT 101
#define IDC_LANDSCAPE 102
#define IDC_PAPERSIZE 103
#define IDC_SOURCE 104
#define IDC_COPIES 105
#define IDC_RESOLUTION 106
#define IDC_COLOR 107
#define IDC_DUPLEX 108

#endif
