// Names for the wide calls: the commands' UTF-8 and the dialogue's typed
// bytes converted to UTF-16 in fixed buffers, so that a name outside the
// ANSI code page reaches the system whole.
#include "runtime/platform/win32_host.h"

WideName FirstWideName;
WideName SecondWideName;

bool ToWideName(const char* Name, UINT CodePage, WideName& Wide)
{
    // Length -1: the terminating 0 is converted too. A name too long for the
    // buffer fails as the system's own calls fail a name too long.
    int Units = MultiByteToWideChar(CodePage, 0, Name, -1, Wide.units, static_cast<int>(WideNameUnits));
    if (Units <= 0) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

bool IsConsoleHandle(HANDLE Host)
{
    DWORD Mode = 0;
    return GetConsoleMode(Host, &Mode) != 0;
}

// What the console hands over for a typed line is in its input code page
// (chcp sets it); redirected input comes from a file or a program that the
// console's code page says nothing about, and is read in the ANSI code page
// as the system's ANSI calls read a name.
UINT TypedNameCodePage()
{
    if (IsConsoleHandle(GetStdHandle(STD_INPUT_HANDLE))) {
        UINT Console = GetConsoleCP();
        if (Console != 0)
            return Console;
    }
    return CP_ACP;
}
