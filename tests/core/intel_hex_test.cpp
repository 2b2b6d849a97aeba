// Intel HEX images: files made here from binary images (record sizes, address
// records, line ends, case, order), scanned in chunks of every size, patched
// with new blocks and read back by the test's own converter, which shares
// nothing with the scan; then every refusal, and what is accepted at the end
// of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/intel_hex.h"
#include "support/hex_text.h"
#include "support/patch_fixture.h"

namespace {

using namespace HexText;

// ---- Images and blocks ------------------------------------------------------------

// The block of an image made for a 50 MHz crystal.
const Bytes OldBlock = {0x00, 0xFF, 0x33, 0x33, 0x33, 0x33, 0x05, 0x1E, 0xB8, 0x52, 0x00, 0x83,
                        0x12, 0x6F, 0x00, 0x0D, 0x1B, 0x71, 0x00, 0x01, 0x4F, 0x8B, 0x00, 0x00,
                        0x21, 0x8E, 0x00, 0x00, 0x03, 0x5B, 0x00, 0x00, 0x00, 0x56, 0xFF, 0x00};

// Size bytes: code of a fixed pattern, then the 50 MHz block.
Bytes ImageOf(uint32_t Size)
{
    Bytes Image;
    for (uint32_t Each = 0; Each + TuningBlockSize < Size; ++Each)
        Image.push_back(static_cast<uint8_t>(Each * 37 + 11));
    Image.insert(Image.end(), OldBlock.begin(), OldBlock.end());
    return Image;
}

TuningBlock BlockOf(const Bytes& Data)
{
    TuningBlock Block{};
    BlockFromBytes(Data.data(), Block);
    return Block;
}

// The new blocks a test writes: the 125 MHz block (most bytes change), one
// byte changed, two bytes of one line changed by opposite amounts (their
// checksum stays) and the block as it is.
std::vector<Bytes> NewBlocks()
{
    Bytes For125(PatchFixture::NewBytes.begin(), PatchFixture::NewBytes.end());
    Bytes OneByte = OldBlock;
    OneByte[33] = 0x57;
    Bytes SameSum = OldBlock;
    SameSum[32] = static_cast<uint8_t>(SameSum[32] + 0x10);
    SameSum[33] = static_cast<uint8_t>(SameSum[33] - 0x10);
    return {For125, OneByte, SameSum, OldBlock};
}

// The scan of Text fed in chunks of Chunk bytes (0: at once), from the state
// the last scan left or, with Stale 0 to 255, one whose every byte is Stale
// (the scan does not clear its large arrays, and reads them only where it
// has written them).
std::unique_ptr<HexImage> Scan(const std::string& Text, size_t Chunk = 0, int Stale = -1)
{
    static HexScan State;
    if (Stale >= 0)
        std::memset(&State, Stale, sizeof State);
    StartHexScan(State);
    const uint8_t* Data = reinterpret_cast<const uint8_t*>(Text.data());
    size_t Step = Chunk == 0 ? std::max<size_t>(Text.size(), 1) : Chunk;
    for (size_t At = 0; At < Text.size(); At += Step)
        ScanHexBytes(State, Data + At, static_cast<uint32_t>(std::min(Step, Text.size() - At)));
    auto Image = std::make_unique<HexImage>();
    FinishHexScan(State, *Image);
    return Image;
}

// The text with every patch of Rewrite written into it, each patch's
// original bytes checked first.
std::string Patched(std::string Text, const HexRewrite& Rewrite)
{
    for (uint8_t Each = 0; Each < Rewrite.patchCount; ++Each) {
        const HexPatch& Patch = Rewrite.patches[Each];
        EXPECT_EQ(Text.substr(Patch.offset, Patch.length), Chars(Patch.original, Patch.length));
        if (Each > 0) {
            const HexPatch& Before = Rewrite.patches[Each - 1];
            EXPECT_GT(Patch.offset, Before.offset + Before.length) << "in file order, apart";
        }
        Text.replace(Patch.offset, Patch.length, reinterpret_cast<const char*>(Patch.bytes), Patch.length);
    }
    return Text;
}

// ---- Images made from binaries ------------------------------------------------------

struct ImageCase {
    const char* name;
    uint32_t size;
    uint32_t base;
    HexForm form;
    uint8_t blockLines; // lines the block spans
    bool hasText;       // the block's lines are near enough to keep their text
};

void PrintTo(const ImageCase& Case, std::ostream* Out) { *Out << Case.name; }

const ImageCase ImageCases[] = {
    // Record sizes: the block over three and two records, a short last one,
    // one byte a record, the longest records.
    {"Records16", 64, 0, {}, 3, true},
    {"Records32CrLf", 64, 0, {.recordSize = 32, .isCrLf = true}, 2, true},
    {"ShortLastRecordLowerCase", 100, 0, {.isLowerCase = true}, 3, true},
    {"OneByteRecords", 64, 0, {.recordSize = 1, .isCrLf = true}, 36, true},
    {"Records255", 530, 0x100, {.recordSize = 255, .isCrLf = true, .isLowerCase = true}, 2, true},
    // Address records: linear across 64 KiB (an address record among the
    // block's lines), segments across a segment, the top of 4 GiB.
    {"LinearAcross64KiB", 64, 0x0800FFE0, {.addressing = Addressing::Linear, .isCrLf = true, .hasStart = true}, 3,
     true},
    {"SegmentAcrossSegments", 64, 0x1FFE0,
     {.recordSize = 32, .addressing = Addressing::Segment, .isLowerCase = true, .hasStart = true}, 2, true},
    {"LinearAtTheTop", 64, 0xFFFFFFC0, {.addressing = Addressing::Linear, .hasStart = true}, 3, true},
    // The end of the file: no end record, no final line end.
    {"NoEndRecord", 64, 0, {.hasEnd = false}, 3, true},
    {"NoFinalLineEnd", 64, 0, {.isCrLf = true, .hasFinalLineEnd = false}, 3, true},
    {"NoEndNoFinalLineEnd", 64, 0, {.hasEnd = false, .hasFinalLineEnd = false}, 3, true},
    // Records in another order: descending, the block's lines first (their
    // text kept while the rest of the file follows), and the highest first
    // with the rest of the block's lines at the other end of the file.
    {"Descending", 300, 0x10000, {.addressing = Addressing::Linear, .order = Order::Descending}, 3, true},
    {"BlockFirst", 4096, 0, {.recordSize = 32, .order = Order::TopThreeFirst}, 2, true},
    {"HighestFirst", 4096, 0, {.recordSize = 32, .isCrLf = true, .order = Order::HighestFirst}, 2, false},
};

class HexImageOf : public testing::TestWithParam<ImageCase> {};

TEST_P(HexImageOf, GivesTheBlockAndItsLinesWhateverTheChunks)
{
    const ImageCase& Case = GetParam();
    Bytes Binary = ImageOf(Case.size);
    std::string Text = MakeHex(Binary, Case.base, Case.form);
    uint64_t Low = 0;
    ASSERT_EQ(BinaryOf(Text, Low), Binary) << "the test's converter";

    std::unique_ptr<HexImage> Image = Scan(Text);
    ASSERT_EQ(Image->fault.refusal, HexRefusal::None);
    EXPECT_EQ(Image->size, Text.size());
    EXPECT_EQ(Image->dataCount, Case.size);
    EXPECT_EQ(Image->low, Case.base);
    EXPECT_EQ(Image->high, Case.base + Case.size - 1);
    EXPECT_EQ(Image->hasEndRecord, Case.form.hasEnd);
    EXPECT_EQ(Image->blockAddress, Case.base + Case.size - TuningBlockSize);
    EXPECT_EQ(std::memcmp(Image->block.bytes + 1, OldBlock.data(), TuningBlockSize), 0);
    ASSERT_EQ(Image->lineCount, Case.blockLines);

    // Each line and byte where the text has it.
    std::vector<std::string> Lines = LinesOf(Text);
    for (uint8_t At = 0; At < Image->lineCount; ++At) {
        const HexBlockLine& Line = Image->lines[At];
        ASSERT_LE(Line.number, Lines.size());
        std::string Whole = Lines[Line.number - 1];
        EXPECT_EQ(Text.substr(Line.offset, Line.length), Whole.substr(0, Whole.size() - LineEndOf(Whole).size()));
        EXPECT_EQ(Line.checksumOffset, Line.offset + Line.length - 2);
        EXPECT_EQ(Text.substr(Line.checksumOffset, 2), Chars(Line.checksumDigits, 2));
        EXPECT_EQ(Line.isLowerCase, Case.form.isLowerCase);
        if (At > 0) {
            EXPECT_GT(Line.offset, Image->lines[At - 1].offset);
        }
    }
    for (uint8_t Number = 1; Number <= TuningBlockSize; ++Number) {
        const HexBlockByte& Byte = Image->bytes[Number];
        char Pair[3];
        std::snprintf(Pair, sizeof Pair, Case.form.isLowerCase ? "%02x" : "%02X", OldBlock[Number - 1u]);
        EXPECT_EQ(Text.substr(Byte.digitOffset, 2), Pair) << int{Number};
        EXPECT_EQ(std::memcmp(Byte.digits, Pair, 2), 0);
        const HexBlockLine& Line = Image->lines[Byte.line];
        EXPECT_GT(Byte.digitOffset, Line.offset);
        EXPECT_LT(Byte.digitOffset, Line.checksumOffset);
    }
    EXPECT_EQ(Image->hasText, Case.hasText);
    if (Image->hasText) {
        EXPECT_EQ(Image->textOffset, Image->lines[0].offset);
        const HexBlockLine& Last = Image->lines[Image->lineCount - 1];
        EXPECT_EQ(Image->textOffset + Image->textLength, Last.offset + Last.length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Image->text), Image->textLength),
                  Text.substr(Image->textOffset, Image->textLength));
    }

    for (size_t Chunk = 1; Chunk <= 300; ++Chunk) {
        std::unique_ptr<HexImage> Again = Scan(Text, Chunk);
        ASSERT_EQ(std::memcmp(Again.get(), Image.get(), sizeof(HexImage)), 0) << "in chunks of " << Chunk;
    }
    for (int Stale : {0x00, 0xA5, 0xFF}) {
        std::unique_ptr<HexImage> Over = Scan(Text, 7, Stale);
        EXPECT_EQ(std::memcmp(Over.get(), Image.get(), sizeof(HexImage)), 0) << "over a state of bytes " << Stale;
    }
}

TEST_P(HexImageOf, TakesANewBlockInTheSameLines)
{
    const ImageCase& Case = GetParam();
    Bytes Binary = ImageOf(Case.size);
    std::string Text = MakeHex(Binary, Case.base, Case.form);
    std::unique_ptr<HexImage> Image = Scan(Text);
    ASSERT_EQ(Image->fault.refusal, HexRefusal::None);
    std::vector<std::string> Lines = LinesOf(Text);

    for (const Bytes& New : NewBlocks()) {
        auto Rewrite = std::make_unique<HexRewrite>();
        RewriteHexBlock(*Image, BlockOf(New), *Rewrite);
        std::string Result = Patched(Text, *Rewrite);

        // The binary patched the same way, read by the test's own converter.
        Bytes Expected = Binary;
        std::copy(New.begin(), New.end(), Expected.end() - TuningBlockSize);
        uint64_t Low = 0;
        EXPECT_EQ(BinaryOf(Result, Low), Expected);
        EXPECT_EQ(Low, Case.base);

        // Only the lines of changed bytes differ, each in its data and
        // checksum digits alone, in the file's case.
        std::vector<bool> IsChangedLine(Lines.size() + 1, false);
        for (uint8_t Number = 1; Number <= TuningBlockSize; ++Number)
            if (New[Number - 1u] != OldBlock[Number - 1u])
                IsChangedLine[Image->lines[Image->bytes[Number].line].number] = true;
        std::vector<std::string> After = LinesOf(Result);
        ASSERT_EQ(After.size(), Lines.size());
        uint8_t ChangedLines = 0;
        for (size_t At = 0; At < Lines.size(); ++At) {
            if (!IsChangedLine[At + 1]) {
                EXPECT_EQ(After[At], Lines[At]) << "line " << At + 1;
                continue;
            }
            ++ChangedLines;
            EXPECT_EQ(After[At].size(), Lines[At].size());
            EXPECT_EQ(After[At].substr(0, 9), Lines[At].substr(0, 9)) << "count, address, type";
            EXPECT_EQ(LineEndOf(After[At]), LineEndOf(Lines[At]));
            const char* OtherCase = Case.form.isLowerCase ? "ABCDEF" : "abcdef";
            EXPECT_EQ(After[At].find_first_of(OtherCase), std::string::npos) << After[At];
        }
        EXPECT_EQ(Rewrite->patchCount, ChangedLines);

        // The span: the same bytes as one write.
        if (Rewrite->patchCount == 0) {
            EXPECT_FALSE(Rewrite->hasSpan);
            continue;
        }
        EXPECT_EQ(Rewrite->hasSpan, Case.hasText);
        if (Rewrite->hasSpan) {
            const HexPatch& Last = Rewrite->patches[Rewrite->patchCount - 1];
            EXPECT_EQ(Rewrite->spanOffset, Rewrite->patches[0].offset);
            EXPECT_EQ(Rewrite->spanOffset + Rewrite->spanLength, Last.offset + Last.length);
            std::string One = Text;
            One.replace(Rewrite->spanOffset, Rewrite->spanLength, reinterpret_cast<const char*>(Rewrite->span),
                        Rewrite->spanLength);
            EXPECT_EQ(One, Result);
        }

        // The result is an image of the new block.
        std::unique_ptr<HexImage> Again = Scan(Result);
        ASSERT_EQ(Again->fault.refusal, HexRefusal::None);
        EXPECT_EQ(std::memcmp(Again->block.bytes + 1, New.data(), TuningBlockSize), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HexImageOf, testing::ValuesIn(ImageCases),
                         [](const testing::TestParamInfo<ImageCase>& Info) { return std::string(Info.param.name); });

// Images of random sizes, bases, record sizes and contents, their records
// in random order, scanned in random chunks and given random new blocks
// (fixed seeds); and the same texts cut short or with a byte changed.
TEST(HexImagesInAnyOrder, ReadAndTakeNewBlocksAsTheirBinaries)
{
    for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
        SCOPED_TRACE(Seed);
        std::mt19937 Random(Seed);
        auto Next = [&Random](uint32_t Below) { return static_cast<uint32_t>(Random() % Below); };
        uint32_t Size = TuningBlockSize + Next(3000);
        uint32_t Base = Next(2) == 1 ? Next(UINT32_MAX) : Next(0x10000);
        Base = static_cast<uint32_t>(std::min<uint64_t>(Base, 0x100000000 - Size));
        HexForm Form{.recordSize = 1 + Next(255), .addressing = Addressing::Linear, .isCrLf = Next(2) == 1,
                     .isLowerCase = Next(2) == 1, .hasStart = Next(2) == 1, .order = Order::Shuffled, .seed = Seed};
        Bytes Binary = ImageOf(Size);
        for (size_t Each = 0; Each + TuningBlockSize < Size; ++Each)
            Binary[Each] = static_cast<uint8_t>(Next(256));
        std::string Text = MakeHex(Binary, Base, Form);

        std::unique_ptr<HexImage> Image = Scan(Text);
        ASSERT_EQ(Image->fault.refusal, HexRefusal::None);
        EXPECT_EQ(Image->low, Base);
        std::unique_ptr<HexImage> Again = Scan(Text, 1 + Next(700));
        ASSERT_EQ(std::memcmp(Again.get(), Image.get(), sizeof(HexImage)), 0);
        // Cut anywhere or with any byte changed: the same in any chunks.
        std::string Spoilt = Text;
        size_t At = Next(static_cast<uint32_t>(Text.size()));
        if (Seed % 2 == 0)
            Spoilt.resize(At);
        else
            Spoilt[At] = static_cast<char>(Next(256));
        ASSERT_EQ(std::memcmp(Scan(Spoilt).get(), Scan(Spoilt, 1 + Next(50)).get(), sizeof(HexImage)), 0);

        Bytes New = OldBlock;
        for (uint8_t& Each : New)
            if (Next(2) == 1)
                Each = static_cast<uint8_t>(Next(256));
        auto Rewrite = std::make_unique<HexRewrite>();
        RewriteHexBlock(*Image, BlockOf(New), *Rewrite);
        std::string Result = Patched(Text, *Rewrite);
        std::copy(New.begin(), New.end(), Binary.end() - TuningBlockSize);
        uint64_t Low = 0;
        EXPECT_EQ(BinaryOf(Result, Low), Binary);
        if (Rewrite->hasSpan) {
            std::string One = Text;
            One.replace(Rewrite->spanOffset, Rewrite->spanLength, reinterpret_cast<const char*>(Rewrite->span),
                        Rewrite->spanLength);
            EXPECT_EQ(One, Result);
        }
    }
}

// A changed byte's digits take its line's case, a line without letters the
// file's; unchanged bytes keep theirs, even in a line of both cases.
TEST(HexRewrite, KeepsEachLinesCase)
{
    Bytes Binary = ImageOf(64);
    std::vector<std::string> Lines =
        LinesOf(MakeHex(Binary, 0, {.isLowerCase = true}));
    // Addresses 16..31 in digits without a letter (checksum 99).
    Bytes Plain(16, 0x11);
    Plain[15] = 0x48;
    Lines[1] = Record(0, 16, Plain) + "\n";
    std::copy(Plain.begin(), Plain.end(), Binary.begin() + 16);
    // Addresses 48..63 in upper case but for their first byte's digits.
    Binary[48] = 0xFF;
    Lines[3] = Record(0, 48, Bytes(Binary.begin() + 48, Binary.end())) + "\n";
    Lines[3].replace(9, 2, "ff");
    std::string Text;
    for (const std::string& Each : Lines)
        Text += Each;
    std::unique_ptr<HexImage> Image = Scan(Text);
    ASSERT_EQ(Image->fault.refusal, HexRefusal::None);
    ASSERT_EQ(Lines[1].find_first_of("ABCDEFabcdef"), std::string::npos);

    Bytes New(Binary.end() - TuningBlockSize, Binary.end());
    New[3] = 0xAB;  // address 31, in the line without letters
    New[35] = 0xCD; // address 63, in the line of both cases
    auto Rewrite = std::make_unique<HexRewrite>();
    RewriteHexBlock(*Image, BlockOf(New), *Rewrite);
    ASSERT_EQ(Rewrite->patchCount, 2);
    std::vector<std::string> After = LinesOf(Patched(Text, *Rewrite));
    EXPECT_EQ(After[1].substr(39, 2), "ab");
    EXPECT_EQ(After[3].substr(39, 2), "cd");
    EXPECT_EQ(After[3].substr(9, 30), Lines[3].substr(9, 30));
    uint64_t Low = 0;
    Binary[31] = 0xAB;
    Binary[63] = 0xCD;
    EXPECT_EQ(BinaryOf(Patched(Text, *Rewrite), Low), Binary);
}

// ---- Refusals, and what is taken at the end of a file --------------------------------

// The lines of a 64-byte image in 16-byte records, and its end record.
std::string DataLine(uint8_t Index, RecordForm Form = {})
{
    Bytes Binary = ImageOf(64);
    return Record(0, static_cast<uint16_t>(16 * Index),
                  Bytes(Binary.begin() + 16 * Index, Binary.begin() + 16 * (Index + 1)), Form);
}
const std::string EndRecord = Record(1, 0, {});
// The first three data lines with a line end each.
std::string Head() { return DataLine(0) + "\n" + DataLine(1) + "\n" + DataLine(2) + "\n"; }
std::string Tail() { return DataLine(3) + "\n" + EndRecord + "\n"; }
std::string Good() { return Head() + Tail(); }
std::string WithDigit(std::string Line, size_t At, char Digit)
{
    Line[At] = Digit;
    return Line;
}
Bytes Run(size_t Count, uint8_t Value = 0x5A) { return Bytes(Count, Value); }
// Runs at 0, 32 and 64 of 16 bytes each, not in order.
std::string ThreeRuns()
{
    return Record(0, 32, Run(16)) + "\n" + Record(0, 0, Run(16)) + "\n" + Record(0, 64, Run(16)) + "\n";
}
// Count one-byte records at every other address from 0.
std::string SparseRecords(uint32_t Count)
{
    std::string Text;
    for (uint32_t Each = 0; Each < Count; ++Each)
        Text += Record(0, static_cast<uint16_t>(2 * Each), {0x01}) + "\n";
    return Text;
}

struct RefusalCase {
    const char* name;
    HexRefusal refusal;
    uint64_t line;
    uint32_t address;
    uint8_t value;
    uint64_t offset;
    std::function<std::string()> text;
};
void PrintTo(const RefusalCase& Case, std::ostream* Out) { *Out << Case.name; }

std::string Binary64()
{
    Bytes Image = ImageOf(64);
    return std::string(Image.begin(), Image.end());
}

const RefusalCase RefusalCases[] = {
    // Not Intel HEX: the first line is not a record.
    {"Empty", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return std::string(); }},
    {"BinaryImage", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return Binary64(); }},
    {"BinaryAfterAColon", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return ":" + Binary64(); }},
    {"FirstLineBadDigit", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return WithDigit(DataLine(0), 12, 'G') + "\n" + DataLine(1) + "\n"; }},
    {"FirstLineTrailingBlank", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return DataLine(0) + " \n" + DataLine(1) + "\n"; }},
    {"FirstLineShort", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return Record(0, 0, Run(15), {false, 1}) + "\n"; }},
    {"FirstLineOdd", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return DataLine(0).substr(0, 42) + "\n"; }},
    {"FirstLineAColonAlone", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return ":\n" + Good(); }},
    {"FirstLineEmpty", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return "\n" + Good(); }},
    {"FirstLineEndsInCarriageReturn", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return DataLine(0) + "\r" + DataLine(1) + "\n"; }},
    {"LineEndsOnly", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return std::string("\r\n\n\r\n"); }},
    {"Text", HexRefusal::NotHex, 0, 0, 0, 0,
     [] { return std::string("hello\n"); }},

    // Intel HEX with a fault: in the first line's checksum, type or length.
    {"FirstLineChecksum", HexRefusal::ChecksumMismatch, 1, 0, 0x51, 0,
     [] { return Record(0, 0, Run(16), {false, 0, 1}) + "\n" + Tail(); }},
    {"FirstLineUnknownType", HexRefusal::UnknownType, 1, 0, 6, 0,
     [] { return Record(6, 0, {}) + "\n" + Good(); }},

    // Lines that are not records.
    {"EmptyLineBetweenRecords", HexRefusal::NotARecord, 4, 0, 0, 132,
     [] { return Head() + "\n" + Tail(); }},
    {"CrLfEmptyLineBetweenRecords", HexRefusal::NotARecord, 4, 0, 0, 132,
     [] { return Head() + "\r\n" + Tail(); }},
    {"TextBetweenRecords", HexRefusal::NotARecord, 4, 0, 0, 132,
     [] { return Head() + "; comment\n" + Tail(); }},
    {"BadDigit", HexRefusal::BadCharacter, 2, 0, 'g', 44 + 20,
     [] { return DataLine(0) + "\n" + WithDigit(DataLine(1), 20, 'g') + "\n"; }},
    {"TrailingBlank", HexRefusal::BadCharacter, 2, 0, '\t', 44 + 43,
     [] { return DataLine(0) + "\n" + DataLine(1) + "\t\n" + Tail(); }},
    {"BlankInside", HexRefusal::BadCharacter, 2, 0, ' ', 44 + 9,
     [] { return DataLine(0) + "\n" + DataLine(1).insert(9, " ") + "\n"; }},
    {"CarriageReturnAlone", HexRefusal::BadCharacter, 2, 0, '\r', 44 + 43,
     [] { return DataLine(0) + "\n" + DataLine(1) + "\r" + Tail(); }},
    {"CarriageReturnAtTheEnd", HexRefusal::BadCharacter, 6, 0, '\r', 188,
     [] { return Good() + "\r"; }},
    {"OddDigitCount", HexRefusal::OddDigitCount, 2, 0, 0, 44,
     [] { return DataLine(0) + "\n" + DataLine(1).substr(0, 42) + "\n" + Tail(); }},
    {"MoreBytesThanTheCount", HexRefusal::LengthMismatch, 2, 0, 15, 44,
     [] { return DataLine(0) + "\n" + Record(0, 16, Run(16), {false, -1}) + "\n"; }},
    {"FewerBytesThanTheCount", HexRefusal::LengthMismatch, 2, 0, 16, 44,
     [] { return DataLine(0) + "\n" + Record(0, 16, Run(15), {false, 1}) + "\n"; }},
    {"ShorterThanAnyRecord", HexRefusal::LengthMismatch, 2, 0, 0, 44,
     [] { return DataLine(0) + "\n:00000001\n"; }},

    // Records that are not right.
    {"ChecksumMismatch", HexRefusal::ChecksumMismatch, 4, 0, 0x83, 132,
     [] { return Head() + DataLine(3, {false, 0, -1}) + "\n"; }},
    {"UnknownType", HexRefusal::UnknownType, 4, 0, 6, 132,
     [] { return Head() + Record(6, 0, {}) + "\n" + Tail(); }},
    {"EndRecordWithData", HexRefusal::RecordLength, 5, 0, 1, 176,
     [] { return Good().substr(0, 176) + Record(1, 0, {0}) + "\n"; }},
    {"SegmentAddressOfOneByte", HexRefusal::RecordLength, 1, 0, 2, 0,
     [] { return Record(2, 0, {0x10}) + "\n" + Good(); }},
    {"LinearAddressOfThreeBytes", HexRefusal::RecordLength, 4, 0, 4, 132,
     [] { return Head() + Record(4, 0, {0, 0, 1}) + "\n" + Tail(); }},
    {"StartSegmentOfTwoBytes", HexRefusal::RecordLength, 4, 0, 3, 132,
     [] { return Head() + Record(3, 0, {0, 1}) + "\n" + Tail(); }},
    {"StartLinearOfFiveBytes", HexRefusal::RecordLength, 5, 0, 5, 176,
     [] { return Good().substr(0, 176) + Record(5, 0, {0, 1, 2, 3, 4}) + "\n"; }},

    // After the end record.
    {"RecordAfterEnd", HexRefusal::TextAfterEnd, 6, 0, 0, 188,
     [] { return Good() + DataLine(3) + "\n"; }},
    {"TextAfterEnd", HexRefusal::TextAfterEnd, 8, 0, 0, 190,
     [] { return Good() + "\n\nThat's all\n"; }},
    {"BlankAfterEnd", HexRefusal::TextAfterEnd, 6, 0, 0, 188,
     [] { return Good() + " "; }},
    {"ControlZAfterEnd", HexRefusal::TextAfterEnd, 6, 0, 0, 188,
     [] { return Good() + "\x1A"; }},

    // Addresses.
    {"PastFourGiB", HexRefusal::AddressWrap, 2, 0xFFFFFFF0, 0, 16,
     [] { return Record(4, 0, {0xFF, 0xFF}) + "\n" + Record(0, 0xFFF0, Run(32)) + "\n"; }},
    {"PastTheSegment", HexRefusal::AddressWrap, 2, 0x1FFF0, 0, 16,
     [] { return Record(2, 0, {0x10, 0x00}) + "\n" + Record(0, 0xFFF0, Run(32)) + "\n"; }},
    {"SameRecordTwice", HexRefusal::Overlap, 4, 32, 0, 132,
     [] { return Head() + DataLine(2) + "\n" + Tail(); }},
    {"OverlapAtAStart", HexRefusal::Overlap, 4, 32, 0, 132,
     [] { return ThreeRuns() + Record(0, 30, Run(4)) + "\n"; }},
    {"OverlapInside", HexRefusal::Overlap, 4, 40, 0, 132,
     [] { return ThreeRuns() + Record(0, 40, Run(4)) + "\n"; }},
    {"OverlapAcrossSegments", HexRefusal::Overlap, 3, 0x108, 0, 60,
     [] { return Record(0, 0x100, Run(16)) + "\n" + Record(2, 0, {0x00, 0x01}) + "\n" + Record(0, 0xF8, Run(16)); }},
    {"MoreRunsThanTheTable", HexRefusal::TooManyRuns, HexRunCapacity + 1, 0x9000, 0, HexRunCapacity * 14,
     [] { return SparseRecords(HexRunCapacity) + Record(0, 0x9000, Run(36)) + "\n"; }},

    // The image and its block.
    {"ThirtyFiveBytes", HexRefusal::TooFewBytes, 0, 0, 0, 0,
     [] { return Record(0, 0, Run(35)) + "\n" + EndRecord + "\n"; }},
    {"EndRecordAlone", HexRefusal::TooFewBytes, 0, 0, 0, 0,
     [] { return EndRecord + "\n"; }},
    {"GapInTheBlock", HexRefusal::Gap, 0, 32, 0, 0,
     [] { return DataLine(0) + "\n" + DataLine(1) + "\n" + DataLine(3) + "\n"; }},
    {"StrayHighByte", HexRefusal::Gap, 0, 65, 0, 0,
     [] { return Good().substr(0, 176) + Record(0, 100, {0xFF}) + "\n"; }},

    // Taken: the end of a file, records of no data, the table full.
    {"NoFinalLineEnd", HexRefusal::None, 0, 0, 0, 0,
     [] { return Good().substr(0, Good().size() - 1); }},
    {"EmptyLinesAfterEnd", HexRefusal::None, 0, 0, 0, 0,
     [] { return Good() + "\n\r\n\n"; }},
    {"EmptyLinesAfterTheLastRecord", HexRefusal::None, 0, 0, 0, 0,
     [] { return Head() + DataLine(3) + "\r\n\r\n"; }},
    {"DataRecordOfNoBytes", HexRefusal::None, 0, 0, 0, 0,
     [] { return Head() + Record(0, 0x1234, {}) + "\n" + Tail(); }},
    {"RunsAsManyAsTheTable", HexRefusal::None, 0, 0, 0, 0,
     [] { return SparseRecords(HexRunCapacity - 1) + Record(0, 0x9000, Run(36)) + "\n"; }},
};

class HexFileRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(HexFileRefused, ForItsReasonWhereItIs)
{
    const RefusalCase& Case = GetParam();
    std::string Text = Case.text();
    std::unique_ptr<HexImage> Image = Scan(Text);
    EXPECT_EQ(Image->fault.refusal, Case.refusal);
    EXPECT_EQ(Image->fault.line, Case.line);
    EXPECT_EQ(Image->fault.address, Case.address);
    if (Case.refusal != HexRefusal::None) {
        EXPECT_EQ(Image->fault.value, Case.value);
    }
    EXPECT_EQ(Image->fault.offset, Case.offset);
    EXPECT_EQ(Image->size, Text.size());
    if (Case.refusal == HexRefusal::ChecksumMismatch) {
        uint8_t Off = static_cast<uint8_t>(Image->fault.value - Image->fault.expected);
        EXPECT_TRUE(Off == 1 || Off == 0xFF) << "the rows' checksums are one off";
    }
    for (size_t Chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        std::unique_ptr<HexImage> Again = Scan(Text, Chunk);
        ASSERT_EQ(std::memcmp(Again.get(), Image.get(), sizeof(HexImage)), 0) << "in chunks of " << Chunk;
    }
    for (int Stale : {0x00, 0xA5, 0xFF}) {
        std::unique_ptr<HexImage> Over = Scan(Text, 0, Stale);
        EXPECT_EQ(std::memcmp(Over.get(), Image.get(), sizeof(HexImage)), 0) << "over a state of bytes " << Stale;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HexFileRefused, testing::ValuesIn(RefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& Info) { return std::string(Info.param.name); });

// A binary image is settled at its first byte, so a face reads no more of it.
TEST(HexScan, SettlesABinaryImageAtItsFirstByte)
{
    static HexScan State;
    StartHexScan(State);
    std::string Binary = Binary64();
    ScanHexBytes(State, reinterpret_cast<const uint8_t*>(Binary.data()), 1);
    EXPECT_TRUE(IsHexScanSettled(State));
    StartHexScan(State);
    std::string Text = Good();
    ScanHexBytes(State, reinterpret_cast<const uint8_t*>(Text.data()), static_cast<uint32_t>(Text.size()));
    EXPECT_FALSE(IsHexScanSettled(State));
}

// ---- The runs of addresses ----------------------------------------------------------

TEST(HexRuns, MergeWhatTouchesAndKeepTheRestApart)
{
    auto Runs = std::make_unique<HexRuns>();
    Runs->count = 0;
    uint32_t Address = 0;
    struct Step {
        uint32_t first;
        uint32_t last;
        HexRunAdded added;
        uint32_t address;
    };
    const Step Steps[] = {
        {100, 199, HexRunAdded::Added, 0},         // the first
        {200, 299, HexRunAdded::Added, 0},         // after it, merged
        {400, 499, HexRunAdded::Added, 0},         // a run of its own
        {0, 9, HexRunAdded::Added, 0},             // below every run
        {10, 99, HexRunAdded::Added, 0},           // between two, joining both
        {350, 360, HexRunAdded::Added, 0},         // between, apart from both
        {300, 349, HexRunAdded::Added, 0},         // joining both again
        {361, 399, HexRunAdded::Added, 0},         // and again: one run left
        {0xFFFFFF00, 0xFFFFFFFF, HexRunAdded::Added, 0},
        {500, 500, HexRunAdded::Added, 0},         // after the lower run, below the top one
        {250, 260, HexRunAdded::Overlap, 250},
        {0xFFFFFFF0, 0xFFFFFFFF, HexRunAdded::Overlap, 0xFFFFFFF0},
        {0xFFFFFE00, 0xFFFFFF00, HexRunAdded::Overlap, 0xFFFFFF00},
    };
    for (const Step& Each : Steps) {
        EXPECT_EQ(AddHexRun(*Runs, Each.first, Each.last, Address), Each.added) << Each.first;
        EXPECT_EQ(Address, Each.address) << Each.first;
    }
    ASSERT_EQ(Runs->count, 2u);
    EXPECT_EQ(Runs->runs[0].first, 0u);
    EXPECT_EQ(Runs->runs[0].last, 500u);
    EXPECT_EQ(Runs->runs[1].first, 0xFFFFFF00u);
    EXPECT_EQ(Runs->runs[1].last, 0xFFFFFFFFu);

    // Full: a new run is refused, one that merges is not.
    Runs->count = 0;
    for (uint32_t Each = 0; Each < HexRunCapacity; ++Each)
        ASSERT_EQ(AddHexRun(*Runs, 10 * Each + 10, 10 * Each + 11, Address), HexRunAdded::Added);
    EXPECT_EQ(AddHexRun(*Runs, 0, 1, Address), HexRunAdded::Full);
    EXPECT_EQ(AddHexRun(*Runs, 50000, 50001, Address), HexRunAdded::Full);
    EXPECT_EQ(AddHexRun(*Runs, 5, 9, Address), HexRunAdded::Added);
    EXPECT_EQ(AddHexRun(*Runs, 12, 19, Address), HexRunAdded::Added);
    EXPECT_EQ(Runs->count, HexRunCapacity - 1);
}

} // namespace
