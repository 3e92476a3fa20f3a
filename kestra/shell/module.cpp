// Kestra's module definition: a program with its exported window procedures.
#include <w16/module.h>

#include "kestra.h"

// Describes the program to the loader as a task entered through WinMain, with its three callback
// procedures exported under ordinals 1 to 3.
short WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, short nCmdShow);

static const W16Export Exports[] = {
    W16_EXPORT(1, WNDPROC),
    W16_EXPORT(2, ABOUTPROC),
    W16_EXPORT(3, ABORTPROC),
};

// The export count comes from the array, so a new row needs no change here.
W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "KESTRA",
                      .description = "Windows Printer Utility", .heap_size = 8192,
                      .stack_size = 8192, .exports = Exports, .export_count = W16_COUNTOF(Exports),
                      .win_main = WinMain)
