// A translation unit written as the system's own code is, that opens a host file directly
// instead of going through the platform's file calls.
#include <stdio.h>

#include <windows.h>

short PASCAL read_autoexec(void) {
    FILE* file = fopen("C:\\AUTOEXEC.BAT", "rb");
    if (!file)
        return 0;
    fclose(file);
    return 1;
}
