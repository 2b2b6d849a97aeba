// What must hold for the number reader and the decimal conversion whatever
// bytes they meet: shared by the number reader fuzzer and the test that
// replays its seeds and findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One fuzz input: bits 0 to 6 of byte 0 give the size of every read from the
// stream less one (1 to 128), bit 7 chooses software arithmetic ("87=N";
// otherwise the unit is tested for, as with no "87"); the rest are the
// bytes. Checks, in this process, that:
// - DecimalToExtended on the bytes as one token leaves at most the token
//   over, gives the same answer twice, gives the reference conversion's
//   answer (value, leftover, failure), and leaves the caller's control
//   setting in place and no flag raised;
// - ReadNumber then SkipLine over a stream of those bytes take exactly the
//   blanks, the token of at most 64 bytes and the rest of its line, and give
//   0.0 without failure for no token, 106 and 0.0 for a token the conversion
//   refuses, and otherwise the conversion's value, bit for bit;
// - neither ends the run.
// Returns an empty text when all hold, else what did not.
std::string CheckNumberReader(const uint8_t* Data, size_t Size);
