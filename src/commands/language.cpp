// The language of the commands' texts, from the locale as gettext reads it:
// LC_ALL, LC_MESSAGES, LANG, the system's own setting for the user, then
// LANGUAGE where the locale is not "C".
#include "commands/catalog.h"
#include "runtime/platform/platform.h"

namespace {

char LowerLetter(char Letter) { return Letter >= 'A' && Letter <= 'Z' ? static_cast<char>(Letter + 32) : Letter; }

// The locale's variables, in the order they decide, read in one pass over
// the environment.
constexpr const char* LocaleNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
constexpr uint32_t LocaleNameCount = sizeof LocaleNames / sizeof LocaleNames[0];

bool IsSet(const char* Value) { return Value != nullptr && Value[0] != '\0'; }

// A locale that asks for no language: "C" or "POSIX", with any encoding or
// modifier after it.
bool IsNeutral(const char* Name)
{
    uint32_t Length = 0;
    while (Name[Length] != '\0' && Name[Length] != '.' && Name[Length] != '@')
        ++Length;
    return (Length == 1 && Name[0] == 'C') ||
           (Length == 5 && Name[0] == 'P' && Name[1] == 'O' && Name[2] == 'S' && Name[3] == 'I' && Name[4] == 'X');
}

} // namespace

int32_t LanguageOfLocale(const char* Name, uint32_t Length)
{
    uint32_t Language = 0;
    while (Language < Length && Name[Language] != '_' && Name[Language] != '-' && Name[Language] != '.' &&
           Name[Language] != '@')
        ++Language;
    if (Language == 0)
        return -1;
    for (uint32_t Each = 0; Each < CatalogLanguageCount; ++Each) {
        const char* Code = CatalogLanguageCodes[Each];
        uint32_t At = 0;
        while (At < Language && Code[At] != '\0' && LowerLetter(Name[At]) == Code[At])
            ++At;
        if (At == Language && Code[At] == '\0')
            return static_cast<int32_t>(Each);
    }
    return -1;
}

void ChooseLanguage()
{
    UseTextLanguage(0);
    const char* Values[LocaleNameCount];
    Os.environmentValues(LocaleNames, LocaleNameCount, Values);
    const char* Locale = IsSet(Values[0]) ? Values[0] : IsSet(Values[1]) ? Values[1] : IsSet(Values[2]) ? Values[2] : nullptr;
    if (Locale == nullptr)
        Locale = Os.userLanguage();
    if (Locale == nullptr || Locale[0] == '\0' || IsNeutral(Locale))
        return;
    if (const char* Preferred = IsSet(Values[3]) ? Values[3] : nullptr) {
        // The first entry the catalog holds; none: English.
        for (const char* Entry = Preferred; *Entry != '\0';) {
            uint32_t Length = 0;
            while (Entry[Length] != '\0' && Entry[Length] != ':')
                ++Length;
            const int32_t Found = LanguageOfLocale(Entry, Length);
            if (Found >= 0) {
                UseTextLanguage(static_cast<uint32_t>(Found));
                return;
            }
            Entry += Length + (Entry[Length] == ':' ? 1 : 0);
        }
        return;
    }
    uint32_t Length = 0;
    while (Locale[Length] != '\0')
        ++Length;
    const int32_t Found = LanguageOfLocale(Locale, Length);
    UseTextLanguage(Found >= 0 ? static_cast<uint32_t>(Found) : 0);
}
