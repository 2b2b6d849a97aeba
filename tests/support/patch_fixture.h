// The fixture the scripted dialogue tests share: the answers, the blocks of a
// patched image (dialogue_bytes.h), and the requests of a scripted run that
// can be made to fail.
#pragma once

#include <string>
#include <vector>

#include "support/dialogue_bytes.h"
#include "support/scripted_platform.h"

namespace PatchFixture {

// The requests the scripted platform counts (and can fail), in order.
inline std::vector<std::string> CountedRequests(const Outcome& Done)
{
    std::vector<std::string> Counted;
    for (const std::string& Each : Done.requests) {
        std::string Word = Each.substr(0, Each.find(' '));
        if (Word == "read" || Word == "write" || Word == "isdevice" || Word == "open" || Word == "seek" ||
            Word == "close" || Word == "lock" || Word == "limit" || Word == "hold" || Word == "release" ||
            Word == "flush")
            Counted.push_back(Each);
    }
    return Counted;
}

} // namespace PatchFixture
