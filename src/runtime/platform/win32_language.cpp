// The user's language as Windows keeps it: the language of the user
// interface, as its locale name ("pl-PL").
#include "runtime/platform/win32_host.h"

const char* Win32UserLanguage()
{
    static char Name[LOCALE_NAME_MAX_LENGTH];
    wchar_t Wide[LOCALE_NAME_MAX_LENGTH];
    const LCID Locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(Locale, Wide, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return nullptr;
    // A locale name is ASCII: letters, digits and "-".
    uint32_t At = 0;
    for (; At + 1 < LOCALE_NAME_MAX_LENGTH && Wide[At] != 0; ++At)
        Name[At] = Wide[At] < 0x80 ? static_cast<char>(Wide[At]) : '?';
    Name[At] = '\0';
    return Name;
}
