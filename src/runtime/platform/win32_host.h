// What the Win32 platform files share below the table: names as UTF-16 for
// the wide calls, the commands' text at a console, the command line in
// UTF-8 and the test for a console of the process's own. Included by the
// win32*.cpp files only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

// The longest name the wide calls take, in UTF-16 units with its 0.
inline constexpr uint32_t WideNameUnits = 32768;

struct WideName {
    wchar_t units[WideNameUnits];
};

// Two buffers for one request's names (a rename has two); a request converts
// into them, calls the system and is done with them before it returns.
extern WideName FirstWideName;
extern WideName SecondWideName;

// Name (NUL-terminated) read in CodePage, as UTF-16 in Wide. False when it
// does not fit, with ERROR_FILENAME_EXCED_RANGE as the last error. A byte
// sequence the code page does not define becomes U+FFFD (UTF-8) or the code
// page's own default, as the system's ANSI calls read it.
bool ToWideName(const char* Name, UINT CodePage, WideName& Wide);

// The code page the dialogue's typed name is read in: the console's input
// code page when standard input is a console, the ANSI code page otherwise.
UINT TypedNameCodePage();

// Whether Host is a console (input or screen buffer).
bool IsConsoleHandle(HANDLE Host);

// Count bytes of UTF-8 to the console screen buffer Host as characters
// (WriteConsoleW). Slot (0 or 1) keeps the bytes of a character that the
// end of Bytes splits for the next call with the same Slot. True when every
// character went out; false with the host's error as the last error.
bool WriteConsoleText(HANDLE Host, uint32_t Slot, const uint8_t* Bytes, uint32_t Count);

// The platform table's commandLine, isConsoleOfItsOwn and userLanguage.
void Win32CommandLine(int& Count, char**& Arguments);
bool Win32IsConsoleOfItsOwn();
const char* Win32UserLanguage();
