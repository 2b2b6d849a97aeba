// The environment walked once: how far the last walk found entries.
#include "runtime/platform/environment_walk.h"

namespace {

// The array of the walk in progress and how many of its first entries are
// known to be there.
char* const* WalkedEntries = nullptr;
uint32_t KnownEntries = 0;

} // namespace

const char* EnvironmentWalkEntry(char* const* Entries, uint32_t Index)
{
    if (Entries == nullptr)
        return nullptr;
    if (Entries != WalkedEntries || Index == 0) {
        WalkedEntries = Entries;
        KnownEntries = 0;
    }
    for (; KnownEntries < Index; ++KnownEntries)
        if (Entries[KnownEntries] == nullptr)
            return nullptr;
    return Entries[Index];
}
