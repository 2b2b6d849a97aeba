// The fuzzers' shared input head; see the header.
#include "support/fuzz_input.h"

#include <algorithm>

// Splits and builds the three-byte head and the image that begin a fuzz input, accepting input of
// any size: missing bytes count as zero, and a length beyond the data is cut to what is there.
size_t SplitOptionsAndImage(const uint8_t* Data, size_t Size, uint8_t& Options, std::string& Image)
{
    Options = Size > 0 ? Data[0] : 0;
    // Bytes 0x24 and 0x01 give 36 + 256 = 292.
    size_t Length = Size > 2 ? size_t{Data[1]} | size_t{Data[2]} << 8 : 0;
    size_t At = std::min<size_t>(Size, 3);
    Length = std::min(Length, Size - At);
    Image.assign(reinterpret_cast<const char*>(Data + At), Length);
    return At + Length;
}

std::string JoinOptionsAndImage(uint8_t Options, const std::string& Image)
{
    std::string Joined(1, static_cast<char>(Options));
    // Two bytes hold the length, so an image must stay below 65536 bytes.
    Joined.push_back(static_cast<char>(Image.size() & 0xFF));
    Joined.push_back(static_cast<char>(Image.size() >> 8 & 0xFF));
    return Joined + Image;
}
