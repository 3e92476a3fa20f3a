// The parser of DDE execute strings: see ddeparse.h.
#include "ddeparse.h"

static LPCSTR SkipBlanks(LPCSTR lp) {
    while (*lp == ' ' || *lp == '\t' || *lp == '\r' || *lp == '\n')
        lp++;
    return lp;
}

// One argument from lpsz, which points past its leading blanks; the place after it, or NULL
// when it does not parse.
static LPCSTR ParseArgument(LPCSTR lpsz, LPSTR lpArg) {
    // Only a quote in the first position makes the argument quoted; one that comes later is kept
    // as an ordinary character.
    BOOL fQuoted = *lpsz == '"';
    WORD n;

    if (fQuoted)
        lpsz++;
    for (n = 0; *lpsz && (fQuoted ? *lpsz != '"' : (*lpsz != ',' && *lpsz != ')')); lpsz++) {
        // One byte stays free for the terminator, so 127 characters fit; blanks before a closing
        // ',' or ')' count until they are trimmed.
        if (n + 1 >= ARG_SIZE)
            return NULL;
        lpArg[n++] = *lpsz;
    }
    if (fQuoted) {
        if (*lpsz != '"')
            return NULL;
        lpsz = SkipBlanks(lpsz + 1);
    } else {
        while (n > 0 && lpArg[n - 1] == ' ')
            n--;
    }
    lpArg[n] = '\0';
    return lpsz;
}

short ParseDdeCommands(LPCSTR lpsz, DDECOMMAND* lpCommands) {
    short nCount = 0;
    WORD n;

    lpsz = SkipBlanks(lpsz);
    while (*lpsz) {
        DDECOMMAND* lpCmd;
        if (*lpsz != '[' || nCount >= MAX_COMMANDS)
            return -1;
        lpCmd = &lpCommands[nCount];
        lpsz = SkipBlanks(lpsz + 1);
        // A name of 32 or more characters stops at 31; the leftover character is neither '(' nor
        // ']', so the command is refused below.
        for (n = 0; IsCharAlphaNumeric(*lpsz) && n + 1 < DDE_NAME_SIZE; n++)
            lpCmd->szName[n] = *lpsz++;
        lpCmd->szName[n] = '\0';
        if (n == 0)
            return -1;
        lpCmd->wArgs = 0;
        lpsz = SkipBlanks(lpsz);
        // The parentheses may be missing, which leaves wArgs at 0, while "()" gives one empty
        // argument.
        if (*lpsz == '(') {
            lpsz++;
            for (;;) {
                if (lpCmd->wArgs >= MAX_ARGS)
                    return -1;
                lpsz = ParseArgument(SkipBlanks(lpsz), lpCmd->szArgs[lpCmd->wArgs++]);
                if (!lpsz)
                    return -1;
                if (*lpsz == ',') {
                    lpsz++;
                    continue;
                }
                if (*lpsz != ')')
                    return -1;
                lpsz++;
                break;
            }
        }
        lpsz = SkipBlanks(lpsz);
        if (*lpsz != ']')
            return -1;
        lpsz = SkipBlanks(lpsz + 1);
        // A command counts only once its bracket is closed. A string of blanks gives 0, and on -1
        // lpCommands may already be partly overwritten.
        nCount++;
    }
    return nCount;
}
