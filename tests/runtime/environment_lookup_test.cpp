// The environment lookup over a null-terminated array: the first entry named
// exactly the name gives its value; prefixes, extensions and entries without
// '=' are passed over; an empty array and a missing one give nothing; several
// names in one pass give what each alone gives.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/platform/environment_lookup.h"

namespace {

struct LookupCase {
    const char* why;
    const char* entries[11]; // up to ten entries, then nullptr
    const char* name;
    int entryFound;         // index of the entry whose value is expected; -1: none
    const char* value;
};

const LookupCase Cases[] = {
    // The first match wins.
    {"the only entry", {"87=Y"}, "87", 0, "Y"},
    {"the first of two", {"87=N", "87=Y"}, "87", 0, "N"},
    {"after other entries", {"PATH=/bin", "HOME=/", "87=y"}, "87", 2, "y"},
    {"the last entry", {"A=1", "B=2", "C=3", "87=yes"}, "87", 3, "yes"},
    {"an empty value", {"87=", "87=Y"}, "87", 0, ""},
    {"a value holding '='", {"87==Y"}, "87", 0, "=Y"},
    {"a longer name", {"PATH=/x", "PATHS=/y", "PATH=/z"}, "PATH", 0, "/x"},
    // Exactly the name: prefixes and extensions of it are passed over.
    {"a longer name first", {"870=Y", "87=N"}, "87", 1, "N"},
    {"a shorter name first", {"8=Y", "87=N"}, "87", 1, "N"},
    {"only names sharing the first byte", {"870=Y", "8=Y", "88=Y", "7=Y"}, "87", -1, nullptr},
    {"the name inside another", {"X87=Y", "87X=Y"}, "87", -1, nullptr},
    {"a case differing", {"path=/a", "PATH=/b"}, "PATH", 1, "/b"},
    // An entry without '=' names nothing.
    {"no '=' before the match", {"87", "87=Y"}, "87", 1, "Y"},
    {"no '=' only", {"87", "87Y"}, "87", -1, nullptr},
    {"an empty entry", {"", "87=N"}, "87", 1, "N"},
    // Every slot of a step of four, and the steps after the first.
    {"the second slot", {"A=1", "87=N"}, "87", 1, "N"},
    {"the fifth entry", {"A=1", "B=2", "C=3", "D=4", "87=N"}, "87", 4, "N"},
    {"the tenth entry", {"A", "B", "C", "D", "E", "F", "G", "H", "870=Y", "87=N"}, "87", 9, "N"},
    {"a near miss in each step", {"8", "B", "C", "D", "87", "F", "G", "H", "870=Y", "87=y"}, "87", 9, "y"},
    // Nothing to find, the terminator in each slot of a step.
    {"an empty array", {}, "87", -1, nullptr},
    {"other entries only", {"PATH=/bin", "HOME=/"}, "87", -1, nullptr},
    {"three other entries", {"A=1", "B=2", "C=3"}, "87", -1, nullptr},
    {"four other entries", {"A=1", "B=2", "C=3", "D=4"}, "87", -1, nullptr},
    {"ten other entries", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "8=7"}, "87", -1, nullptr},
};

TEST(EnvironmentLookup, FindsTheFirstEntryNamedExactly)
{
    for (const LookupCase& Case : Cases) {
        SCOPED_TRACE(Case.why);
        const char* Found = EnvironmentValue(Case.entries, Case.name);
        if (Case.entryFound < 0) {
            EXPECT_EQ(Found, nullptr);
            continue;
        }
        // The value is the found entry's own text after "name=".
        EXPECT_EQ(Found, Case.entries[Case.entryFound] + std::strlen(Case.name) + 1);
        EXPECT_STREQ(Found, Case.value);
    }
}

TEST(EnvironmentLookup, NoArrayIsAnEmptyEnvironment) { EXPECT_EQ(EnvironmentValue(nullptr, "87"), nullptr); }

// Several names of one first byte in one pass: each the value the lookup of
// that name alone gives, over every case above and the locale's names.
TEST(EnvironmentLookup, SeveralNamesInOnePassFindWhatEachAloneFinds)
{
    const char* const Locale[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    const char* const Environments[][8] = {
        {"LANG=pl_PL.UTF-8", "LANGUAGE=en:pl", "LC_ALL=C"},
        {"LANGUAGE=pl", "LANG=", "LANG=pl", "LC_MESSAGES=pl_PL", "LC_ALL"},
        {"PATH=/bin", "LESS=-R", "LANGX=1", "LC_ALL=", "LC_ALL=C"},
        {},
    };
    for (const auto& Entries : Environments) {
        const char* Values[4];
        EnvironmentValues(Entries, Locale, 4, Values);
        for (uint32_t At = 0; At < 4; ++At)
            EXPECT_EQ(Values[At], EnvironmentValue(Entries, Locale[At])) << Locale[At];
    }
    for (const LookupCase& Case : Cases) {
        const char* const Names[] = {Case.name, Case.name};
        const char* Values[2];
        EnvironmentValues(Case.entries, Names, 2, Values);
        EXPECT_EQ(Values[0], EnvironmentValue(Case.entries, Case.name)) << Case.why;
        EXPECT_EQ(Values[1], Values[0]) << Case.why;
    }
    const char* Values[1] = {"stale"};
    EnvironmentValues(nullptr, Locale, 1, Values);
    EXPECT_EQ(Values[0], nullptr);
}

} // namespace
