// X_Kestra's module definition: a program with no exports of its own.
#include <w16/module.h>

short WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, short nCmdShow);

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "X_KESTRA",
                      .description = "Kestra Uninstall Program", .heap_size = 4096,
                      .stack_size = 8192, .win_main = WinMain)
