// The page's unpacker, a WebAssembly module of its own: it turns the text the
// page carries packed (raw DEFLATE data, 13 bits in each pair of characters,
// the low digit first, in base 91 of the digits '!' to '~' without ' \ <)
// back into the core's module and the page's script, in a fraction of the
// time a script takes for it. The script writes the text where UnpackText
// says and calls Unpack; the bytes come back where Unpack says.
//
// The input is the page's own, trusted: a stream cut short, or a code that
// decodes to nothing, ends the output early and leaves the rest zero, which
// the core module's compile then refuses. Nothing is written outside the
// fixed buffers whatever the input.
#include <cstdint>

namespace {

constexpr uint32_t TextCapacity = 1u << 17;
constexpr uint32_t OutputCapacity = 1u << 18;
constexpr int LongestCode = 15;

uint8_t Text[TextCapacity];
uint8_t Output[OutputCapacity];

// The value of each digit by its character code; 0 for any other byte.
struct DigitValues {
    uint8_t values[128];
    constexpr DigitValues() : values{}
    {
        uint8_t Value = 0;
        for (int Code = 33; Code < 127; ++Code)
            if (Code != '\'' && Code != '\\' && Code != '<')
                values[Code] = Value++;
    }
};
constexpr DigitValues Digits;

// The bits of the stream, as they arrive, lowest first.
struct BitReader {
    uint32_t units;
    uint32_t at;
    uint32_t held;
    int heldCount;

    // The next 13 bits; 0 past the end.
    uint32_t unit()
    {
        if (at >= units) {
            ++at;
            return 0;
        }
        const uint8_t* Pair = Text + 2 * at++;
        return Digits.values[Pair[0] & 0x7F] + 91u * Digits.values[Pair[1] & 0x7F];
    }
    void need(int Count)
    {
        while (heldCount < Count) {
            held |= unit() << heldCount;
            heldCount += 13;
        }
    }
    uint32_t take(int Count)
    {
        need(Count);
        const uint32_t Value = held & ((1u << Count) - 1);
        held >>= Count;
        heldCount -= Count;
        return Value;
    }
};

// A canonical Huffman code: a table of its codes of at most FastBits bits,
// indexed by the next bits of the stream as they arrive (so the codes' bits
// reversed), each entry the symbol and its length, 0 where a longer code or
// none leads; and for the longer codes, how many codes of each length and
// the symbols in the codes' order.
constexpr int FastBits = 9;
struct HuffmanCode {
    uint16_t table[1u << FastBits];
    uint16_t counts[16];
    uint16_t symbols[288];
};
HuffmanCode Literals, Distances, LengthCode;

void BuildCode(HuffmanCode& Code, const uint8_t* Lengths, uint32_t Count)
{
    uint16_t Offsets[16] = {}, Next[16] = {};
    for (uint16_t& Each : Code.counts)
        Each = 0;
    for (uint32_t Symbol = 0; Symbol < Count; ++Symbol)
        ++Code.counts[Lengths[Symbol]];
    Code.counts[0] = 0;
    for (int Length = 1, Value = 0; Length < 16; ++Length) {
        Offsets[Length] = static_cast<uint16_t>(Offsets[Length - 1] + Code.counts[Length - 1]);
        Value = (Value + Code.counts[Length - 1]) << 1;
        Next[Length] = static_cast<uint16_t>(Value);
    }
    for (uint16_t& Entry : Code.table)
        Entry = 0;
    for (uint32_t Symbol = 0; Symbol < Count; ++Symbol) {
        const int Length = Lengths[Symbol];
        if (Length == 0)
            continue;
        Code.symbols[Offsets[Length]++] = static_cast<uint16_t>(Symbol);
        const uint32_t Canonical = Next[Length]++;
        if (Length > FastBits)
            continue;
        uint32_t Reversed = 0;
        for (int Bit = 0; Bit < Length; ++Bit)
            Reversed |= ((Canonical >> Bit) & 1u) << (Length - 1 - Bit);
        for (uint32_t Fill = Reversed; Fill < (1u << FastBits); Fill += 1u << Length)
            Code.table[Fill] = static_cast<uint16_t>(Symbol << 4 | static_cast<uint32_t>(Length));
    }
}

// The next symbol of Code; -1 where no code leads.
int Decode(BitReader& Reader, const HuffmanCode& Code)
{
    Reader.need(LongestCode);
    const uint16_t Entry = Code.table[Reader.held & ((1u << FastBits) - 1)];
    if (Entry != 0) {
        Reader.held >>= Entry & 15;
        Reader.heldCount -= Entry & 15;
        return Entry >> 4;
    }
    // A longer code, a bit at a time, its first bit the highest.
    int Value = 0, First = 0, Index = 0;
    for (int Length = 1; Length <= LongestCode; ++Length) {
        Value |= static_cast<int>(Reader.take(1));
        const int Count = Code.counts[Length];
        if (Value - Count < First)
            return Code.symbols[Index + Value - First];
        Index += Count;
        First = (First + Count) << 1;
        Value <<= 1;
    }
    return -1;
}

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceBits[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t LengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The codes of a block with dynamic codes; false when they cannot be read.
bool ReadDynamicCodes(BitReader& Reader)
{
    const uint32_t LiteralCount = Reader.take(5) + 257, DistanceCount = Reader.take(5) + 1;
    const uint32_t LengthCount = Reader.take(4) + 4;
    uint8_t LengthLengths[19] = {};
    for (uint32_t Index = 0; Index < LengthCount; ++Index)
        LengthLengths[LengthOrder[Index]] = static_cast<uint8_t>(Reader.take(3));
    BuildCode(LengthCode, LengthLengths, 19);
    uint8_t All[286 + 32] = {};
    const uint32_t Total = LiteralCount + DistanceCount;
    for (uint32_t Filled = 0; Filled < Total;) {
        const int Symbol = Decode(Reader, LengthCode);
        if (Symbol < 0)
            return false;
        if (Symbol < 16) {
            All[Filled++] = static_cast<uint8_t>(Symbol);
            continue;
        }
        const uint8_t Repeated = Symbol == 16 && Filled > 0 ? All[Filled - 1] : 0;
        uint32_t Count = Symbol == 16 ? 3 + Reader.take(2) : Symbol == 17 ? 3 + Reader.take(3) : 11 + Reader.take(7);
        if (Count > Total - Filled)
            Count = Total - Filled;
        for (; Count > 0; --Count)
            All[Filled++] = Repeated;
    }
    BuildCode(Literals, All, LiteralCount);
    BuildCode(Distances, All + LiteralCount, DistanceCount);
    return true;
}

void FixedCodes()
{
    uint8_t Lengths[288];
    for (uint32_t Symbol = 0; Symbol < 288; ++Symbol)
        Lengths[Symbol] = Symbol < 144 ? 8 : Symbol < 256 ? 9 : Symbol < 280 ? 7 : 8;
    BuildCode(Literals, Lengths, 288);
    uint8_t Five[30];
    for (uint8_t& Length : Five)
        Length = 5;
    BuildCode(Distances, Five, 30);
}

// The symbols of one block with codes into Output from Written on; false at
// a symbol that decodes to nothing or leads outside the output.
bool InflateBlock(BitReader& Reader, uint32_t Size, uint32_t& Written)
{
    for (;;) {
        const int Symbol = Decode(Reader, Literals);
        if (Symbol < 0 || Symbol > 285 || Reader.at > Reader.units + 4)
            return false;
        if (Symbol < 256) {
            if (Written >= Size)
                return false;
            Output[Written++] = static_cast<uint8_t>(Symbol);
            continue;
        }
        if (Symbol == 256)
            return true;
        const uint32_t Length = LengthBase[Symbol - 257] + Reader.take(LengthBits[Symbol - 257]);
        const int Distance = Decode(Reader, Distances);
        if (Distance < 0 || Distance > 29)
            return false;
        const uint32_t Back = DistanceBase[Distance] + Reader.take(DistanceBits[Distance]);
        if (Back > Written || Length > Size - Written)
            return false;
        for (uint32_t Index = 0; Index < Length; ++Index, ++Written)
            Output[Written] = Output[Written - Back];
    }
}

} // namespace

[[clang::export_name("UnpackText")]] uint8_t* UnpackText() { return Text; }

// Unpacks the Length characters at UnpackText into Size bytes; their address,
// or 0 when either does not fit its buffer.
[[clang::export_name("Unpack")]] uint8_t* Unpack(uint32_t Length, uint32_t Size)
{
    if (Length > TextCapacity || Size > OutputCapacity)
        return nullptr;
    for (uint32_t Index = 0; Index < Size; ++Index)
        Output[Index] = 0;
    BitReader Reader{Length / 2, 0, 0, 0};
    uint32_t Written = 0;
    for (bool Last = false; !Last && Written < Size && Reader.at <= Reader.units;) {
        Last = Reader.take(1) != 0;
        const uint32_t Type = Reader.take(2);
        if (Type == 0) {
            // To the next whole byte of the stream, then LEN, NLEN and the bytes.
            Reader.take(static_cast<int>((static_cast<uint32_t>(Reader.heldCount) - 13 * Reader.at) & 7));
            const uint32_t Count = Reader.take(16);
            Reader.take(16);
            for (uint32_t Index = 0; Index < Count && Written < Size; ++Index)
                Output[Written++] = static_cast<uint8_t>(Reader.take(8));
            continue;
        }
        if (Type == 1)
            FixedCodes();
        else if (Type != 2 || !ReadDynamicCodes(Reader))
            break;
        if (!InflateBlock(Reader, Size, Written))
            break;
    }
    return Output;
}
