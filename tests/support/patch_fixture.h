// The fixture the scripted dialogue tests share: the answers, the blocks of a
// patched image, and the requests of a scripted run that can be made to fail.
#pragma once

#include <string>
#include <vector>

#include "support/scripted_platform.h"

namespace PatchFixture {

// The two answers: the crystal frequency and the image's name.
inline const std::string Answers = "125000000\r\nfw.bin\r\n";
inline const std::string ImageName = "fw.bin";

// The block for 125000000 Hz.
inline const std::string NewBytes("\x00\xFF\x14\x7A\xE1\x48\x02\x0C\x49\xBA\x00\x34\x6D\xC6\x00\x05\x3E\x2D"
                                  "\x00\x00\x86\x38\x00\x00\x0D\x6C\x00\x00\x01\x58\x00\x00\x00\x22\xFF\x00",
                                  36);
// A block of the current layout with every digit in its words.
inline const std::string OldBytes("\x00\xFF\x01\x23\x45\x67\x89\xAB\xCD\xEF\x0A\x1B\x2C\x3D\x4E\x5F\x60\x71"
                                  "\x82\x93\xA4\xB5\xC6\xD7\xE8\xF9\x0F\xF0\xFF\x00\x10\x20\x30\x40\xFF\x00",
                                  36);
// What comes before the block in an image.
inline const std::string Head = "twenty bytes of code";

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
