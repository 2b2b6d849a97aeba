// The tests' own Intel HEX writer and reader; see the header.
#include "support/hex_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace HexText {

// Makes Intel HEX text from a binary image and reads such text back. MakeHex cuts the image into
// pieces, puts them in the wanted order and has Record turn each into a line, with address records
// between them where needed. ReadHex goes the other way, into a map by address, and BinaryOf
// rebuilds a gapless image from that map. The reader fails on a malformed line, a wrong sum or an
// address given twice.
std::string Record(uint8_t Type, uint16_t Address, const Bytes& Data, RecordForm Form)
{
    // The count can be made wrong while the data stays whole: 16 bytes with a countDelta of -1 are
    // announced as 0F. The sum below includes the changed count, so only the count is faulty.
    Bytes All = {static_cast<uint8_t>(Data.size() + static_cast<size_t>(Form.countDelta)),
                 static_cast<uint8_t>(Address >> 8), static_cast<uint8_t>(Address), Type};
    All.insert(All.end(), Data.begin(), Data.end());
    unsigned Total = 0;
    for (uint8_t Each : All)
        Total += Each;
    // Makes all bytes of the record add up to 0 modulo 256. The end record 00 00 00 01 sums to 1
    // and gets FF; a sum of 256 gives 256, which the cast turns into 00.
    All.push_back(static_cast<uint8_t>(256 - Total % 256 + static_cast<unsigned>(Form.checksumDelta)));
    std::string Text = ":";
    for (uint8_t Each : All) {
        char Pair[3];
        std::snprintf(Pair, sizeof Pair, Form.isLowerCase ? "%02x" : "%02X", Each);
        Text += Pair;
    }
    return Text;
}

std::string MakeHex(const Bytes& Image, uint32_t Base, const HexForm& Form)
{
    struct Piece {
        uint64_t address;
        Bytes data;
    };
    std::vector<Piece> Pieces;
    for (uint64_t At = 0; At < Image.size();) {
        uint64_t Address = Base + At;
        // The smallest of the record size, what is left and the distance to the next 64 KiB
        // boundary. From 0xFFF8 with records of 16, the first piece has 8 bytes and the next
        // starts at 0x10000. The record size must not be 0, or At would never advance.
        uint64_t Size = std::min<uint64_t>({Form.recordSize, Image.size() - At, 0x10000 - Address % 0x10000});
        auto From = Image.begin() + static_cast<long>(At);
        Pieces.push_back({Address, Bytes(From, From + static_cast<long>(Size))});
        At += Size;
    }
    if (Form.order == Order::Descending)
        std::reverse(Pieces.begin(), Pieces.end());
    if (Form.order == Order::HighestFirst)
        std::rotate(Pieces.begin(), Pieces.end() - 1, Pieces.end());
    if (Form.order == Order::Shuffled) {
        // The generator's sequence is fixed by the C++ standard and no library distribution is
        // used, so a seed gives the same order on every build.
        std::mt19937 Random(Form.seed);
        for (size_t Each = Pieces.size(); Each > 1; --Each)
            std::swap(Pieces[Each - 1], Pieces[Random() % Each]);
    }
    // The last three keep their own order: 0 1 2 3 4 becomes 2 3 4 0 1. There must be at least
    // three pieces.
    if (Form.order == Order::TopThreeFirst)
        std::rotate(Pieces.begin(), Pieces.end() - 3, Pieces.end());
    std::string End = Form.isCrLf ? "\r\n" : "\n";
    std::string Text;
    RecordForm Case{Form.isLowerCase};
    // Equal to no upper address, so the first piece gets an address record even when it lies below
    // 64 KiB.
    int64_t Upper = -1;
    for (const Piece& Each : Pieces) {
        uint16_t High = static_cast<uint16_t>(Each.address >> 16);
        if (Form.addressing == Addressing::Plain && High != 0)
            return ""; // a plain file holds 64 KiB
        if (Form.addressing != Addressing::Plain && High != Upper) {
            // A segment counts in units of 16 bytes: an upper address of 1 becomes 0x1000, and
            // 0x1000 times 16 is 0x10000 again.
            uint16_t Value = Form.addressing == Addressing::Linear ? High : static_cast<uint16_t>(High << 12);
            Text += Record(Form.addressing == Addressing::Linear ? 4 : 2, 0,
                           {static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value)}, Case) + End;
            Upper = High;
        }
        Text += Record(0, static_cast<uint16_t>(Each.address), Each.data, Case) + End;
    }
    if (Form.hasStart)
        Text += Record(Form.addressing == Addressing::Linear ? 5 : 3, 0, {0x12, 0x34, 0xAB, 0xCD}, Case) + End;
    if (Form.hasEnd)
        Text += Record(1, 0, {}, Case) + End;
    if (!Form.hasFinalLineEnd)
        Text.resize(Text.size() - End.size());
    return Text;
}

bool ReadHex(const std::string& Text, std::map<uint64_t, uint8_t>& Data, std::map<uint64_t, size_t>* LineOf)
{
    uint64_t Base = 0;
    size_t At = 0;
    for (size_t Number = 0; At < Text.size(); ++Number) {
        size_t End = Text.find('\n', At);
        std::string Line = Text.substr(At, End == std::string::npos ? std::string::npos : End - At);
        At = End == std::string::npos ? Text.size() : End + 1;
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        // The shortest record is a colon and five bytes, 11 characters, and pairs after a colon
        // always make an odd length. An empty line therefore fails too.
        if (Line.size() < 11 || Line[0] != ':' || Line.size() % 2 == 0)
            return false;
        Bytes Record;
        for (size_t Each = 1; Each < Line.size(); Each += 2) {
            char* Stop = nullptr;
            std::string Pair = Line.substr(Each, 2);
            Record.push_back(static_cast<uint8_t>(std::strtoul(Pair.c_str(), &Stop, 16)));
            if (*Stop != '\0')
                return false;
        }
        unsigned Total = 0;
        for (uint8_t Each : Record)
            Total += Each;
        // The checksum is part of the total, which must come to 0. The 5 are the count, two
        // address bytes, type and checksum, so a count that disagrees with the data is refused.
        if (Total % 256 != 0 || Record[0] + 5u != Record.size())
            return false;
        uint64_t Offset = Record[1] * 256u + Record[2];
        uint64_t Value = Record.size() >= 7 ? Record[4] * 256u + Record[5] : 0;
        // Other types, such as the start and end records, pass once their sum is right and change
        // nothing; reading goes on after an end record.
        switch (Record[3]) {
        case 0:
            // emplace never overwrites, so an address given twice fails even when both values
            // agree. What was stored before a failure stays in Data.
            for (size_t Each = 0; Each < Record[0]; ++Each)
                if (!Data.emplace(Base + Offset + Each, Record[4 + Each]).second)
                    return false;
            for (size_t Each = 0; LineOf != nullptr && Each < Record[0]; ++Each)
                (*LineOf)[Base + Offset + Each] = Number;
            break;
        case 2:
            Base = Value * 16;
            break;
        case 4:
            Base = Value << 16;
            break;
        }
    }
    return true;
}

Bytes BinaryOf(const std::string& Text, uint64_t& Low)
{
    std::map<uint64_t, uint8_t> Data;
    if (!ReadHex(Text, Data) || Data.empty())
        return {};
    Low = Data.begin()->first;
    // The map is sorted and holds each address once, so the span equals the number of entries only
    // without a gap: 10, 11 and 13 span 4 but are 3.
    if (Data.rbegin()->first - Low + 1 != Data.size())
        return {};
    Bytes Image;
    for (const auto& [Address, Value] : Data)
        Image.push_back(Value);
    return Image;
}

std::vector<std::string> LinesOf(const std::string& Text)
{
    std::vector<std::string> Lines;
    for (size_t At = 0; At < Text.size();) {
        size_t End = Text.find('\n', At);
        // One past the line feed, so each line keeps its end and the lines joined give the text
        // back.
        End = End == std::string::npos ? Text.size() : End + 1;
        Lines.push_back(Text.substr(At, End - At));
        At = End;
    }
    return Lines;
}

std::string Chars(const uint8_t* Data, size_t Count) { return std::string(reinterpret_cast<const char*>(Data), Count); }

std::string LineEndOf(const std::string& Line)
{
    size_t At = Line.find_first_of("\r\n");
    return At == std::string::npos ? std::string() : Line.substr(At);
}

std::string MakeHex(const std::string& Image, uint32_t Base, const HexForm& Form)
{
    return MakeHex(Bytes(Image.begin(), Image.end()), Base, Form);
}

std::string BinaryText(const std::string& Text)
{
    uint64_t Low = 0;
    const Bytes Image = BinaryOf(Text, Low);
    return std::string(Image.begin(), Image.end());
}

} // namespace HexText
