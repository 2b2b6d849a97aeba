// The tests' own Intel HEX writer and reader, which share nothing with the
// scan they judge: records made from a binary image (record sizes, address
// records, line ends, case, order, faulty counts and checksums) and the data
// of a text read back by address, then laid out as a binary again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace HexText {

using Bytes = std::vector<uint8_t>;

// One record line, without its line end: its count, address, type, data and
// checksum, each changeable to make a faulty one.
struct RecordForm {
    bool isLowerCase = false;
    int countDelta = 0;
    int checksumDelta = 0;
};
std::string Record(uint8_t Type, uint16_t Address, const Bytes& Data, RecordForm Form = {});

enum class Addressing { Plain, Linear, Segment };
enum class Order { Ascending, Descending, HighestFirst, TopThreeFirst, Shuffled };

struct HexForm {
    uint32_t recordSize = 16;
    Addressing addressing = Addressing::Plain;
    bool isCrLf = false;
    bool isLowerCase = false;
    bool hasStart = false;       // a start address record before the end
    bool hasEnd = true;          // an end-of-file record
    bool hasFinalLineEnd = true; // the last line ends in a line end
    Order order = Order::Ascending;
    uint32_t seed = 0; // of a shuffled order
};

// Image laid from Base in records of Form.recordSize bytes that never cross
// 64 KiB, each preceded by an address record where its upper address changes;
// empty when a file without address records (Plain) cannot hold it.
std::string MakeHex(const Bytes& Image, uint32_t Base, const HexForm& Form);
std::string MakeHex(const std::string& Image, uint32_t Base, const HexForm& Form);

// The data of a HEX text by address, every record's checksum checked, and
// the line (from 0) that gives each address; false for anything else than
// the records the writer above makes.
bool ReadHex(const std::string& Text, std::map<uint64_t, uint8_t>& Data, std::map<uint64_t, size_t>* LineOf = nullptr);

// The binary image a HEX text holds, from its lowest address to its highest,
// and that lowest address; empty when a text is unreadable or has a gap.
Bytes BinaryOf(const std::string& Text, uint64_t& Low);
std::string BinaryText(const std::string& Text);

// The lines of a text, each with its line end.
std::vector<std::string> LinesOf(const std::string& Text);

std::string Chars(const uint8_t* Data, size_t Count);

// A line's line end ("" for the last line of a file without one).
std::string LineEndOf(const std::string& Line);

} // namespace HexText
