// X_Kestra's entry: the dialog asks for the install path and has Program Manager drop the
// program's item; then every file of that directory is deleted and the directory removed. Each
// step that fails says so and ends the program; what was deleted before stays deleted.
#include <direct.h>
#include <dos.h>
#include <io.h>

#include "x_kestra.h"

// Every kind of entry the directory can hold, so that nothing in it is missed.
#define ALL_ENTRIES (_A_NORMAL | _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH)

char InstallPath[INSTALL_PATH_SIZE];
static char WorkPath[WORK_PATH_SIZE];

static void Tell(LPCSTR lpszText) {
    MessageBox(GetFocus(), lpszText, "Kestra Uninstall", MB_OK);
}

// The separator is added even when the path already ends in one.
static void MakeWorkPath(LPCSTR lpszName) {
    lstrcpy(WorkPath, InstallPath);
    lstrcat(WorkPath, "\\");
    lstrcat(WorkPath, lpszName);
}

static BOOL IsDotEntry(LPCSTR lpszName) {
    return lstrcmp(lpszName, ".") == 0 || lstrcmp(lpszName, "..") == 0;
}

static void RemoveInstallation(void) {
    OFSTRUCT of;
    struct find_t entry;

    if (InstallPath[0] == '\0') {
        Tell("No path specified.\n\nUninstall cancelled.");
        return;
    }
    MakeWorkPath("kestra.exe");
    if (OpenFile(WorkPath, &of, OF_EXIST) == HFILE_ERROR) {
        Tell("Invalid path specified.\n\nUninstall cancelled.");
        return;
    }
    MakeWorkPath("*.*");
    if (_dos_findfirst(WorkPath, ALL_ENTRIES, &entry) != 0) {
        Tell("Unable to find Kestra files.\n\nUninstall cancelled.");
        return;
    }
    do {
        if (IsDotEntry(entry.name))
            continue;
        MakeWorkPath(entry.name);
        if (remove(WorkPath) != 0) {
            Tell("Unable to delete Kestra files.\n\nUninstall cancelled.");
            return;
        }
    } while (_dos_findnext(&entry) == 0);
    if (_rmdir(InstallPath) != 0)
        Tell("Unable to remove Kestra directory.\n\nUninstall not completed successfully.");
    else
        Tell("Uninstall successfully completed.");
}

short WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, short nCmdShow) {
    (void)hPrevInstance;
    (void)lpCmdLine;
    (void)nCmdShow;

    InstallPath[0] = '\0';
    if (DialogBox(hInstance, "KS_DIR", GetFocus(), UninstallDialogProc) == 0)
        return 0;
    RemoveInstallation();
    return 0;
}
