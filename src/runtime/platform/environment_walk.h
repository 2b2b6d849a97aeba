// The walk over a process environment held as a null-terminated array of
// "NAME=value" strings (the C runtime's environ), shared by the platforms
// that have one. Inline, so that each step of a walk costs a few
// instructions in the platform's entry function.
#pragma once

#include <cstdint>

// The array of the walk in progress and the index that continues it: the one
// after the last entry handed out (0: no walk to continue).
struct EnvironmentWalk {
    char* const* entries;
    uint32_t nextIndex;
};
inline EnvironmentWalk CurrentEnvironmentWalk{nullptr, 0};

// Entry Index of Entries, nullptr past the last (and when Entries is
// nullptr). A walk goes 0, 1, 2, ...: the step right after an entry handed
// out reads the next slot at once (the array holds at least one more, its
// terminator at the end), any other call counts from the start. A call for
// entry 0, or on another array, starts over, so a change of the environment
// between walks is seen.
inline const char* EnvironmentWalkEntry(char* const* Entries, uint32_t Index)
{
    EnvironmentWalk& Walk = CurrentEnvironmentWalk;
    const char* Entry = nullptr;
    if (Index != 0 && Index == Walk.nextIndex && Entries == Walk.entries) {
        Entry = Entries[Index];
    } else if (Entries != nullptr) {
        for (uint32_t Each = 0; Each < Index; ++Each)
            if (Entries[Each] == nullptr) {
                Walk = EnvironmentWalk{nullptr, 0};
                return nullptr;
            }
        Entry = Entries[Index];
    }
    Walk = Entry != nullptr ? EnvironmentWalk{Entries, Index + 1} : EnvironmentWalk{nullptr, 0};
    return Entry;
}
