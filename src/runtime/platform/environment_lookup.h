// The lookup of one variable in a process environment held as a
// null-terminated array of "NAME=value" strings (the C runtime's environ),
// shared by the platforms that have one. Inline, so that a pass over a large
// environment costs a few instructions an entry and one call in all.
#pragma once

#include <cstdint>

// The first slot from Entries on that ends the array (nullptr) or holds an
// entry whose first byte is Lead. Per entry only the pointer, its null test
// and its first byte against Lead, held in a register. Four slots a step,
// written out (a compiler does not unroll a loop left at two places), so that
// the step's own count and branch are paid once for four. No slot past the
// terminator is read.
inline const char* const* NextCandidate(const char* const* Entries, char Lead)
{
    for (;; Entries += 4) {
        if (Entries[0] == nullptr || Entries[0][0] == Lead)
            return Entries;
        if (Entries[1] == nullptr || Entries[1][0] == Lead)
            return Entries + 1;
        if (Entries[2] == nullptr || Entries[2][0] == Lead)
            return Entries + 2;
        if (Entries[3] == nullptr || Entries[3][0] == Lead)
            return Entries + 3;
    }
}

// The value of Entry when it is named exactly Name, else nullptr; Entry's
// first byte is already known to be Name's.
inline const char* ValueIfNamed(const char* Entry, const char* Name)
{
    uint32_t Each = 1;
    while (Name[Each] != '\0' && Entry[Each] == Name[Each])
        ++Each;
    return Name[Each] == '\0' && Entry[Each] == '=' ? Entry + Each + 1 : nullptr;
}

// The value of the first entry of Entries named exactly Name (the text after
// "Name="), nullptr when there is none or Entries is nullptr. Name is not
// empty and holds no '='. An entry without '=' names nothing.
inline const char* EnvironmentValue(const char* const* Entries, const char* Name)
{
    if (Entries == nullptr)
        return nullptr;
    for (;; ++Entries) {
        Entries = NextCandidate(Entries, Name[0]);
        if (*Entries == nullptr)
            return nullptr;
        if (const char* Value = ValueIfNamed(*Entries, Name))
            return Value;
    }
}

// The values of Count variables named Names in one pass over Entries, each
// the first entry named exactly so (nullptr when there is none): every name
// begins with the same byte, so the pass looks closer only at the entries
// that begin with it. Values receives Count values.
inline void EnvironmentValues(const char* const* Entries, const char* const* Names, uint32_t Count, const char** Values)
{
    for (uint32_t Each = 0; Each < Count; ++Each)
        Values[Each] = nullptr;
    if (Entries == nullptr || Count == 0)
        return;
    for (;; ++Entries) {
        Entries = NextCandidate(Entries, Names[0][0]);
        if (*Entries == nullptr)
            return;
        for (uint32_t Each = 0; Each < Count; ++Each)
            if (Values[Each] == nullptr)
                Values[Each] = ValueIfNamed(*Entries, Names[Each]);
    }
}
