// Start-up: the checks for the files beside the program, the window classes, the main window,
// which lives minimized for the whole run, and the message loop.
#include "kestra.h"

HINSTANCE ProgramInstance;
HWND MainWindow;
char ProgramDirectory[PATH_SIZE];
char ConfigFilePath[PATH_SIZE];
static char ProgramPath[PATH_SIZE];

// The path of a file beside the program, in one buffer that the next call overwrites; the text is
// cut to the buffer.
LPSTR MakeProgramPath(LPCSTR lpszName) {
    lstrcpyn(ProgramPath, ProgramDirectory, sizeof(ProgramPath));
    if (lstrlen(ProgramPath) + 1 < (short)sizeof(ProgramPath))
        lstrcat(ProgramPath, "\\");
    lstrcpyn(ProgramPath + lstrlen(ProgramPath), lpszName,
             (short)sizeof(ProgramPath) - lstrlen(ProgramPath));
    return ProgramPath;
}

static void FillProgramDirectory(HINSTANCE hInstance) {
    LPSTR lpSlash = NULL;
    LPSTR lp;

    GetModuleFileName(hInstance, ProgramDirectory, PATH_SIZE - 1);
    for (lp = ProgramDirectory; *lp; lp++)
        if (*lp == '\\')
            lpSlash = lp;
    if (lpSlash)
        *lpSlash = '\0';
}

// Both of the program's classes: no icon, no extra bytes, the arrow and a white background.
void RegisterProgramClass(HINSTANCE hInstance, UINT uStyle, WNDPROCPTR lpfnProc,
                          LPCSTR lpszClassName) {
    WNDCLASS wc;

    wc.style = uStyle;
    wc.lpfnWndProc = lpfnProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = NULL;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = lpszClassName;
    RegisterClass(&wc);
}

short WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, short nCmdShow) {
    char szLibraryPath[PATH_SIZE];
    OFSTRUCT of;
    MSG msg;
    HWND hWnd;

    (void)lpCmdLine;
    (void)nCmdShow;
    if (hPrevInstance)
        return 0;

    FillProgramDirectory(hInstance);
    lstrcpyn(ConfigFilePath, MakeProgramPath("quillmar.ini"), sizeof(ConfigFilePath));
    lstrcpyn(szLibraryPath, MakeProgramPath("quillmar.dll"), sizeof(szLibraryPath));

    if (OpenFile(ConfigFilePath, &of, OF_EXIST) == HFILE_ERROR) {
        MessageBox(GetFocus(), "Quillmar.ini not found with Kestra.exe", "Kestra", MB_OK);
        return 0;
    }
    // The library must lie beside the program, even where the system found it elsewhere.
    if (OpenFile(szLibraryPath, &of, OF_EXIST) == HFILE_ERROR) {
        MessageBox(GetFocus(), "Quillmar.dll not found with Kestra.exe", "Kestra", MB_OK);
        return 0;
    }

    RegisterProgramClass(hInstance, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, WNDPROC, "Kestra");
    RegisterProgramClass(hInstance, CS_VREDRAW | CS_HREDRAW | CS_PARENTDC, ABOUTPROC, "AboutClass");
    ProgramInstance = hInstance;
    hWnd = CreateWindow("Kestra", "Kestra", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInstance, NULL);
    MainWindow = hWnd;
    CurrentIcon = LoadIcon(hInstance, "Kestra");
    ShowWindow(hWnd, SW_SHOWMINNOACTIVE);
    UpdateWindow(hWnd);
    // The first orientation query runs as soon as the loop starts.
    PostMessage(hWnd, WM_DEVMODECHANGE, 0, 0);

    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}
