// The environment walk: every entry in order and nullptr past the last, a new
// walk after the array changed, and a jump ahead that stops at the end.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/platform/environment_walk.h"

namespace {

char First[] = "PATH=/bin";
char Second[] = "87=N";
char Third[] = "HOME=/";

TEST(EnvironmentWalk, GivesEveryEntryInOrderThenNothing)
{
    char* Entries[] = {First, Second, Third, nullptr};
    for (int Walk = 0; Walk < 2; ++Walk) {
        EXPECT_EQ(EnvironmentWalkEntry(Entries, 0), First);
        EXPECT_EQ(EnvironmentWalkEntry(Entries, 1), Second);
        EXPECT_EQ(EnvironmentWalkEntry(Entries, 2), Third);
        EXPECT_EQ(EnvironmentWalkEntry(Entries, 3), nullptr);
    }
    EXPECT_EQ(EnvironmentWalkEntry(nullptr, 0), nullptr);
}

TEST(EnvironmentWalk, StartsOverOnANewWalkAndANewArray)
{
    char* Entries[] = {First, Second, Third, nullptr};
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 2), Third);
    // The environment shrank in place between two walks: the second walk
    // must not trust the first one's count.
    Entries[1] = nullptr;
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 0), First);
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 1), nullptr);
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 2), nullptr);

    char* Other[] = {Third, nullptr};
    EXPECT_EQ(EnvironmentWalkEntry(Other, 1), nullptr);
    EXPECT_EQ(EnvironmentWalkEntry(Other, 0), Third);
}

TEST(EnvironmentWalk, AJumpPastTheEndStopsAtTheEnd)
{
    char* Entries[] = {First, nullptr, Third, nullptr};
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 0), First);
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 2), nullptr);
    EXPECT_EQ(EnvironmentWalkEntry(Entries, 3), nullptr);
}

} // namespace
