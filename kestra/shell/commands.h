// Kestra's command identifiers: the menu's and the hotkeys' commands and the two printer
// pop-ups' ranges; and the modes of the orientation commands.
#pragma once

// Command identifiers. 1025 to 1040 are also the hotkey commands, in the order of their keys.
#define IDM_ADJSCREEN 1025
#define IDM_CLIPPRINT 1026
#define IDM_CLIENTPRINT 1027
#define IDM_EJECTPAGE 1028
#define IDM_FILEPOPUP 1029
#define IDM_HOTKEYLIST 1030
#define IDM_MAINPOPUP 1031
#define IDM_CLIPPOPUP 1032
#define IDM_LANDSCAPE 1033
#define IDM_PORTRAIT 1034
#define IDM_RECTPRINT 1035
#define IDM_SCREENPRINT 1036
#define IDM_VIEWCLIP 1037
#define IDM_WINDOWPRINT 1038
#define IDM_FAXPOPUP 1039
#define IDM_HELP 1040
#define IDM_PRINTERSETUP 1041
#define IDM_ABOUT 1042
#define IDM_ADJCLIPPRINT 1044
#define IDM_ADJRECTPRINT 1045
#define IDM_WINDOWCLIP 1046
#define IDM_CLIENTCLIP 1047
#define IDM_RECTCLIP 1048
#define IDM_SCREENCLIP 1049
#define IDM_CLIPFILE 1050
#define IDM_CLIENTFILE 1051
#define IDM_RECTFILE 1052
#define IDM_WINDOWFILE 1053
#define IDM_SCREENFILE 1054
#define IDM_CLIPFAX 1055
#define IDM_CLIENTFAX 1056
#define IDM_RECTFAX 1057
#define IDM_WINDOWFAX 1058
#define IDM_SCREENFAX 1059
#define IDM_TEXTFILECLIP 1060
#define IDM_BITMAPFILECLIP 1061
#define IDM_METAFILECLIP 1062
#define IDM_METAFILEPRINT 1063
#define IDM_ADJBITMAPFILEPRINT 1064
#define IDM_BITMAPFILEPRINT 1065
#define IDM_TEXTFILEPRINT 1066
#define IDM_CLEARCLIP 1067
#define IDM_PRINTERINFO 1068
#define IDM_REROUTE 1069
#define IDM_CONTROLPANEL 1070
#define IDM_FIRSTCOMMAND 1025
#define IDM_LASTCOMMAND 1070
#define IDM_FIRSTHOTKEY 1025
#define IDM_LASTHOTKEY 1040
#define IDM_CHANGEDEFAULT 1120
#define IDM_IDENTIFYFAX 1170

// The modes of PrinterOrientation and OrientationCommand: read the orientation without changing
// it, set portrait, set landscape, or turn it to the other one.
#define ORIENT_QUERY 0
#define ORIENT_PORTRAIT 1
#define ORIENT_LANDSCAPE 2
#define ORIENT_TOGGLE 3
