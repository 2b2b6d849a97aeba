// The lookup of one variable in a process environment held as a
// null-terminated array of "NAME=value" strings (the C runtime's environ),
// shared by the platforms that have one. Inline, so that a pass over a large
// environment costs a few instructions an entry and one call in all.
#pragma once

#include <cstdint>

// The value of the first entry of Entries named exactly Name (the text after
// "Name="), nullptr when there is none or Entries is nullptr. Name is not
// empty and holds no '='. An entry without '=' names nothing.
inline const char* EnvironmentValue(const char* const* Entries, const char* Name)
{
    if (Entries == nullptr)
        return nullptr;
    // Per entry only the pointer, its null test and its first byte against
    // the name's; the rest of the name is compared only on a first-byte match.
    const char Lead = Name[0];
    for (;; ++Entries) {
        const char* Entry = *Entries;
        if (Entry == nullptr)
            return nullptr;
        if (Entry[0] != Lead)
            continue;
        uint32_t Each = 1;
        while (Name[Each] != '\0' && Entry[Each] == Name[Each])
            ++Each;
        if (Name[Each] == '\0' && Entry[Each] == '=')
            return Entry + Each + 1;
    }
}
