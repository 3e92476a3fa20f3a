// The execute strings of Program Manager's DDE server: bracketed commands with their arguments,
//   [CreateGroup(Startup)][AddItem("C:\KESTRA\KESTRA.EXE", Kestra)]
// An argument is quoted (anything but '"') or plain (anything but ',' and ')', without the
// blanks around it).
#pragma once

#include <windows.h>

#define MAX_COMMANDS 16
#define MAX_ARGS 4
#define ARG_SIZE 128
#define DDE_NAME_SIZE 32

typedef struct tagDDECOMMAND {
    char szName[DDE_NAME_SIZE];
    WORD wArgs;
    char szArgs[MAX_ARGS][ARG_SIZE];
} DDECOMMAND;

// Parses a zero-terminated execute string into lpCommands, which has room for MAX_COMMANDS;
// the number of commands, or -1 when the string does not parse (a command or an argument too
// long, too many of either, a bracket or quote left open, anything between the commands).
short ParseDdeCommands(LPCSTR lpsz, DDECOMMAND* lpCommands);
