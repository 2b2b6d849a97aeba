// The walk over a process environment held as a null-terminated array of
// "NAME=value" strings (the C runtime's environ), shared by the platforms
// that have one.
#pragma once

#include <cstdint>

// Entry Index of Entries, nullptr past the last (and when Entries is
// nullptr). A walk goes 0, 1, 2, ...: the entries already passed are
// remembered, so that each step costs one look, not a walk from the start.
// A call for entry 0, or on another array, starts over, so a change of the
// environment between walks is seen.
const char* EnvironmentWalkEntry(char* const* Entries, uint32_t Index);
