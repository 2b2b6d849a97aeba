// Intel HEX images through the built binary: HEX files made from the binary
// fixtures (16- and 32-byte records, extended linear and segment addresses,
// CR LF and LF, a block across two records and across a linear address
// record), inspected and patched in place, as a dry run, into a copy and
// after a backup, each against the binary fixture run the same way; every
// result converted back to binary by the test's own reader equals the binary
// patched alike, and every line but the block's stays byte for byte. Then the
// refusals, each status 2 with its line and the file unchanged, an image with
// bytes no record gives below its block, and files that start like Intel HEX
// and are none: binaries as ever.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/binary_harness.h"
#include "support/hex_text.h"
#include "support/patch_fixture.h"

namespace {

using namespace HexText;
using PatchFixture::OldImage;
using PatchFixture::NewImage;

BinaryRun Command(const TempDir& Dir, std::vector<std::string> Arguments)
{
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = std::move(Arguments);
    return RunBinary(Options);
}

std::string Hex32(uint64_t Value)
{
    char Text[9];
    std::snprintf(Text, sizeof Text, "%08llX", static_cast<unsigned long long>(Value));
    return Text;
}

// What the tool says of the binary fixture, as it must say it of the same
// image kept as Intel HEX from Low: the names "fw.hex" and "out.hex", the
// form after the image's line (text) or the "intel_hex" member after the
// name (JSON).
std::string Renamed(std::string Text)
{
    for (const char* Name : {"fw.", "out."})
        for (size_t At = 0; (At = Text.find(std::string(Name) + "bin", At)) != std::string::npos;)
            Text.replace(At + std::string(Name).size(), 3, "hex");
    return Text;
}
std::string AsHexText(std::string Text, uint64_t Low)
{
    Text = Renamed(Text);
    const size_t Image = Text.find("Image:        fw.hex");
    if (Image == std::string::npos)
        return Text;
    const size_t End = Text.find('\n', Image) + 1;
    const uint64_t High = Low + OldImage.size() - 1;
    return Text.insert(End, "Form:         Intel HEX, addresses " + Hex32(Low) + " to " + Hex32(High) +
                                ", block at " + Hex32(High - 35) + "\n");
}
std::string AsHexJson(std::string Json, uint64_t Low, size_t FileSize)
{
    Json = Renamed(Json);
    const std::string Name = "\"image\": \"fw.hex\",\n";
    const size_t At = Json.find(Name);
    if (At == std::string::npos)
        return Json;
    const uint64_t High = Low + OldImage.size() - 1;
    return Json.replace(At, Name.size(),
                        "\"image\": \"fw.hex\",\n  \"intel_hex\": {\"file_size\": " + std::to_string(FileSize) +
                            ", \"address_low\": " + std::to_string(Low) + ", \"address_high\": " +
                            std::to_string(High) + ", \"block_address\": " + std::to_string(High - 35) + "},\n");
}

// After is Before with the block's lines alone changed, each keeping its
// length, count, address, type and line end; and After holds Image.
void ExpectTheBlocksLinesAlone(const std::string& Before, const std::string& After, const std::string& Image)
{
    EXPECT_EQ(BinaryText(After), Image);
    std::map<uint64_t, uint8_t> Data;
    std::map<uint64_t, size_t> LineOf;
    ASSERT_TRUE(ReadHex(Before, Data, &LineOf));
    std::set<size_t> BlockLines;
    for (uint64_t Address = Data.rbegin()->first - 35; Address <= Data.rbegin()->first; ++Address)
        BlockLines.insert(LineOf[Address]);
    const std::vector<std::string> Old = LinesOf(Before), New = LinesOf(After);
    ASSERT_EQ(New.size(), Old.size());
    for (size_t Line = 0; Line < Old.size(); ++Line) {
        SCOPED_TRACE("line " + std::to_string(Line + 1));
        if (BlockLines.count(Line) == 0) {
            EXPECT_EQ(New[Line], Old[Line]);
            continue;
        }
        EXPECT_EQ(New[Line].size(), Old[Line].size());
        EXPECT_EQ(New[Line].substr(0, 9), Old[Line].substr(0, 9));
        EXPECT_EQ(LineEndOf(New[Line]), LineEndOf(Old[Line]));
    }
}

// ---- Images made from the binary fixture ------------------------------------

struct FormCase {
    const char* name;
    uint32_t low; // the image's first address
    HexForm form;
};

void PrintTo(const FormCase& Case, std::ostream* Out) { *Out << Case.name; }

class HexImageOf : public testing::TestWithParam<FormCase> {};

// inspect, a dry run, a patch in place, into a copy and after a backup say
// and write for the HEX file what they say and write for the binary, and the
// old block given back restores the file byte for byte.
TEST_P(HexImageOf, TheBinaryFixtureIsInspectedAndPatchedAsTheBinaryIs)
{
    const FormCase& Case = GetParam();
    const std::string Text = MakeHex(OldImage, Case.low, Case.form);
    ASSERT_EQ(BinaryText(Text), OldImage);
    TempDir Dir;
    auto Fresh = [&] {
        Dir.write("fw.bin", OldImage);
        Dir.write("fw.hex", Text);
    };
    // Each command on both files: the same words, the same status.
    auto Both = [&](std::vector<std::string> Arguments) {
        Fresh();
        BinaryRun Binary = Command(Dir, Arguments);
        for (std::string& Each : Arguments)
            Each = Each == "fw.bin" ? "fw.hex" : Each == "out.bin" ? "out.hex" : Each;
        BinaryRun Hex = Command(Dir, Arguments);
        EXPECT_EQ(Hex.status, Binary.status) << Hex.errors;
        EXPECT_EQ(Hex.errors, AsHexText(Binary.errors, Case.low));
        const bool IsJson = Arguments.back() == "--json";
        EXPECT_EQ(Hex.output, IsJson ? AsHexJson(Binary.output, Case.low, Text.size())
                                     : AsHexText(Binary.output, Case.low));
        return Hex;
    };
    const std::vector<std::string> Patch = {"patch", "fw.bin", "--crystal", "125000000"};
    auto With = [&](std::vector<std::string> More) {
        std::vector<std::string> All = Patch;
        All.insert(All.end(), More.begin(), More.end());
        return All;
    };

    EXPECT_EQ(Both({"inspect", "fw.bin"}).status, 0);
    EXPECT_EQ(Both({"inspect", "fw.bin", "--json"}).status, 0);
    EXPECT_EQ(Both(With({"--dry-run"})).status, 0);
    EXPECT_EQ(Dir.read("fw.hex"), Text);
    EXPECT_EQ(Both(With({"--dry-run", "--json"})).status, 0);

    SCOPED_TRACE("in place");
    EXPECT_EQ(Both(Patch).status, 0);
    const std::string Patched = Dir.read("fw.hex");
    ExpectTheBlocksLinesAlone(Text, Patched, NewImage);
    EXPECT_EQ(Both(With({"--json"})).status, 0);
    EXPECT_EQ(Dir.read("fw.hex"), Patched);

    SCOPED_TRACE("--output");
    EXPECT_EQ(Both(With({"--output", "out.bin"})).status, 0);
    EXPECT_EQ(Dir.read("fw.hex"), Text);
    EXPECT_EQ(Dir.read("out.hex"), Patched);

    SCOPED_TRACE("--backup");
    EXPECT_EQ(Both(With({"--backup"})).status, 0);
    EXPECT_EQ(Dir.read("fw.hex"), Patched);
    EXPECT_EQ(Dir.read("fw.hex~"), Text);

    SCOPED_TRACE("the old block given back");
    std::string OldHex;
    for (char Each : PatchFixture::OldBytes)
        OldHex += Hex32(static_cast<uint8_t>(Each)).substr(6);
    BinaryRun Back = Command(Dir, {"patch", "fw.hex", "--block", OldHex});
    EXPECT_EQ(Back.status, 0) << Back.errors;
    EXPECT_EQ(Dir.read("fw.hex"), Text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HexImageOf,
    testing::Values(
        FormCase{"Records16Lf", 0, HexForm{}},
        // the block in two records
        FormCase{"Records32CrLfLinear", 0x08000000, HexForm{32, Addressing::Linear, true}},
        FormCase{"Records16CrLfSegmentLowerCaseWithStart", 0x00012340,
                 HexForm{16, Addressing::Segment, true, true, true}},
        // a linear address record between the block's two lines
        FormCase{"Records32LinearAcross64KiB", 0x0001FFE0, HexForm{32, Addressing::Linear}},
        FormCase{"Records16NoEndRecordNorLastLineEnd", 0x100, HexForm{16, Addressing::Plain, false, false, false, false, false}},
        FormCase{"Records16Descending", 0x4000, HexForm{16, Addressing::Plain, true, false, false, true, true, Order::Descending}}),
    [](const testing::TestParamInfo<FormCase>& Info) { return std::string(Info.param.name); });

// The block's lines far apart in the file (its highest record first, the
// rest at the end, kilobytes of records between): each line is patched by a
// write of its own, in place and into a copy, with the same result.
TEST(HexImage, WhoseBlockLinesLieFarApartIsPatchedLineByLine)
{
    std::string Code;
    for (int Each = 0; Each < 4000; ++Each)
        Code += static_cast<char>(Each * 7 + 3);
    const std::string Old = Code + PatchFixture::OldBytes, New = Code + PatchFixture::NewBytes;
    const std::string Text = MakeHex(Old, 0, HexForm{16, Addressing::Plain, false, false, false, true, true,
                                                     Order::HighestFirst});
    TempDir Dir;
    Dir.write("fw.hex", Text);
    BinaryRun Copy = Command(Dir, {"patch", "fw.hex", "--crystal", "125000000", "--output", "out.hex"});
    EXPECT_EQ(Copy.status, 0) << Copy.errors;
    BinaryRun InPlace = Command(Dir, {"patch", "fw.hex", "--crystal", "125000000"});
    EXPECT_EQ(InPlace.status, 0) << InPlace.errors;
    ExpectTheBlocksLinesAlone(Text, Dir.read("fw.hex"), New);
    EXPECT_EQ(Dir.read("out.hex"), Dir.read("fw.hex"));
}

// Bytes no record gives below the block are part of the image all the same:
// its size runs from the lowest address to the highest.
TEST(HexImage, WithBytesNoRecordGivesBelowItsBlockIsPatched)
{
    TempDir Dir;
    const std::string Head = OldImage.substr(0, 20), Block = OldImage.substr(20);
    const std::string Text = Record(0, 0x1000, Bytes(Head.begin(), Head.end())) + "\n" + MakeHex(Block, 0x2000, {});
    Dir.write("fw.hex", Text);
    BinaryRun Json = Command(Dir, {"inspect", "fw.hex", "--json"});
    EXPECT_EQ(Json.status, 0) << Json.errors;
    EXPECT_NE(Json.output.find("\"intel_hex\": {\"file_size\": " + std::to_string(Text.size()) +
                               ", \"address_low\": 4096, \"address_high\": 8227, \"block_address\": 8192},\n"
                               "  \"size\": 4132,\n  \"image_state\": \"framed\",\n  \"offset\": 4096,\n"),
              std::string::npos)
        << Json.output;
    BinaryRun Patch = Command(Dir, {"patch", "fw.hex", "--crystal", "125000000"});
    EXPECT_EQ(Patch.status, 0) << Patch.errors;
    std::map<uint64_t, uint8_t> Data;
    ASSERT_TRUE(ReadHex(Dir.read("fw.hex"), Data));
    std::string Written;
    for (uint64_t Address = 0x2000; Address < 0x2024; ++Address)
        Written += static_cast<char>(Data[Address]);
    EXPECT_EQ(Written, PatchFixture::NewBytes);
    EXPECT_EQ(Data.size(), 56u);
}

// ---- Refusals -------------------------------------------------------------------

// The fixture's records, 16 bytes each, LF: four data lines and the end.
std::vector<std::string> FixtureLines() { return LinesOf(MakeHex(OldImage, 0, {})); }

std::string Joined(const std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Each : Lines)
        Text += Each;
    return Text;
}

// The fixture's lines with line At (from 1) replaced by Lines.
std::string Replaced(size_t At, const std::vector<std::string>& Lines)
{
    std::vector<std::string> All = FixtureLines();
    All.erase(All.begin() + static_cast<long>(At - 1));
    All.insert(All.begin() + static_cast<long>(At - 1), Lines.begin(), Lines.end());
    return Joined(All);
}

Bytes ImageBytes(size_t From, size_t Count)
{
    return Bytes(OldImage.begin() + static_cast<long>(From), OldImage.begin() + static_cast<long>(From + Count));
}

// A file of more disjoint runs of addresses than the scan holds: one byte at
// every other address.
std::string TooManyRuns()
{
    std::string Text;
    for (uint32_t Each = 0; Each <= 4096; ++Each)
        Text += Record(0, static_cast<uint16_t>(2 * Each), {0x5A}) + "\n";
    return Text + Joined(LinesOf(MakeHex(OldImage, 0x4000, {})));
}

struct RefusalCase {
    const char* name;
    std::string text;
    std::string reason; // after "quarzset: cannot read 'fw.hex'"
};

void PrintTo(const RefusalCase& Case, std::ostream* Out) { *Out << Case.name; }

class HexFileRefused : public testing::TestWithParam<RefusalCase> {};

// inspect and patch (in place, into a copy) refuse alike with status 2, the
// line and address in the message, nothing on standard output and every byte
// of the file as it was.
TEST_P(HexFileRefused, WithStatus2TheLineAndTheFileUnchanged)
{
    const RefusalCase& Case = GetParam();
    const std::string Message = "quarzset: cannot read 'fw.hex'" + Case.reason + "; the image is unchanged\n";
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"inspect", "fw.hex"}, std::vector<std::string>{"inspect", "fw.hex", "--json"},
          std::vector<std::string>{"patch", "fw.hex", "--crystal", "125000000", "--json"},
          std::vector<std::string>{"patch", "fw.hex", "--crystal", "125000000", "--output", "out.hex"}}) {
        SCOPED_TRACE(Arguments[0] + " " + Arguments.back());
        TempDir Dir;
        Dir.write("fw.hex", Case.text);
        BinaryRun Run = Command(Dir, Arguments);
        EXPECT_EQ(Run.status, 2);
        EXPECT_EQ(Run.errors, Message);
        EXPECT_EQ(Run.output, "");
        EXPECT_EQ(Dir.read("fw.hex"), Case.text);
        EXPECT_FALSE(std::filesystem::exists(Dir.file("out.hex")));
    }
}

const std::vector<std::string> Lines = FixtureLines();

INSTANTIATE_TEST_SUITE_P(
    Files, HexFileRefused,
    testing::Values(
        // The records' own faults.
        RefusalCase{"ChecksumMismatch", Replaced(2, {Record(0, 0x10, ImageBytes(16, 16), {false, 0, 1}) + "\n"}),
                    ": line 2 of the Intel HEX: its checksum is 62, its bytes give 61"},
        RefusalCase{"NotADigit", Replaced(3, {Lines[2].substr(0, 12) + "G" + Lines[2].substr(13)}),
                    ": line 3 of the Intel HEX: the byte 0x47 is not a hexadecimal digit, at offset 100"},
        RefusalCase{"ABlankInARecord", Replaced(2, {Lines[1].substr(0, 9) + " " + Lines[1].substr(9)}),
                    ": line 2 of the Intel HEX: the byte 0x20 is not a hexadecimal digit, at offset 53"},
        RefusalCase{"ACarriageReturnAlone", Replaced(2, {Lines[1].substr(0, 20) + "\r" + Lines[1].substr(20)}),
                    ": line 2 of the Intel HEX: a CR not followed by LF at offset 64"},
        RefusalCase{"OddDigitCount", Replaced(4, {Lines[3].substr(0, Lines[3].size() - 2) + "\n"}),
                    ": line 4 of the Intel HEX: an odd number of digits"},
        RefusalCase{"ByteCountShort", Replaced(2, {Record(0, 0x10, ImageBytes(16, 16), {false, -1}) + "\n"}),
                    ": line 2 of the Intel HEX: not as many bytes as its byte count 0F says"},
        RefusalCase{"UnknownType", Replaced(5, {Record(6, 0, {}) + "\n", Lines[4]}),
                    ": line 5 of the Intel HEX: the record type 06 is none of 00 to 05"},
        RefusalCase{"AddressRecordOfOneByte", Replaced(1, {Record(4, 0, {0}) + "\n", Lines[0]}),
                    ": line 1 of the Intel HEX: a record of type 04 with a byte count not its type's"},
        RefusalCase{"TextAfterTheEnd", Joined(Lines) + "garbage\n",
                    ": line 6 of the Intel HEX: text after the end-of-file record"},
        RefusalCase{"TextAmongTheRecords", Replaced(3, {"; a comment\n", Lines[2]}),
                    ": line 3 of the Intel HEX is not a record (each line starts with ':'; only empty lines may end "
                    "the file)"},
        RefusalCase{"AnEmptyLineBeforeARecord", Replaced(3, {"\n", Lines[2]}),
                    ": line 3 of the Intel HEX is not a record (each line starts with ':'; only empty lines may end "
                    "the file)"},
        // The image's faults.
        RefusalCase{"RecordsThatOverlap", Replaced(3, {Lines[2], Record(0, 0x28, ImageBytes(40, 4)) + "\n"}),
                    ": line 4 of the Intel HEX: its data at address 00000028 overlap an earlier record's"},
        RefusalCase{"AGapInTheBlock",
                    Replaced(3, {Record(0, 0x20, ImageBytes(32, 5)) + "\n", Record(0, 0x26, ImageBytes(38, 10)) + "\n"}),
                    ": no Intel HEX record gives the byte at address 00000025, one of the image's last 36"},
        RefusalCase{"FewerThan36DataBytes", Joined(LinesOf(MakeHex(OldImage.substr(21), 0, {}))),
                    ": its Intel HEX records give fewer than 36 data bytes, so no block"},
        RefusalCase{"DataPastTheirSegment",
                    Record(2, 0, {0x10, 0x00}) + "\n" + Record(0, 0xFFF0, ImageBytes(0, 32)) + "\n" + Lines[4],
                    ": line 2 of the Intel HEX: its data at address 0001FFF0 run past FFFFFFFF or the end of their "
                    "segment"},
        RefusalCase{"DataPast4GiB",
                    Record(4, 0, {0xFF, 0xFF}) + "\n" + Record(0, 0xFFF0, ImageBytes(0, 32)) + "\n" + Lines[4],
                    ": line 2 of the Intel HEX: its data at address FFFFFFF0 run past FFFFFFFF or the end of their "
                    "segment"},
        RefusalCase{"MoreRunsThanTheScanHolds", TooManyRuns(),
                    ": line 4097 of the Intel HEX: its data at address 00002000 make more separate runs of addresses "
                    "than 4096"}),
    [](const testing::TestParamInfo<RefusalCase>& Info) { return std::string(Info.param.name); });

// ---- Not Intel HEX, or Intel HEX without a block -----------------------------

// A file that starts with ':' but whose first line is no record is a binary,
// inspected and patched as one: its last 36 bytes alone change.
TEST(HexImage, AFileThatStartsLikeOneAndIsNoneIsABinary)
{
    const std::string Heads[] = {":binary code", ":0123456789", std::string(":FF") + std::string(600, '0')};
    for (const std::string& Head : Heads) {
        SCOPED_TRACE(Head.substr(0, 12));
        TempDir Dir;
        Dir.write("fw.bin", Head + OldImage);
        BinaryRun Inspect = Command(Dir, {"inspect", "fw.bin"});
        EXPECT_EQ(Inspect.status, 0) << Inspect.errors;
        EXPECT_EQ(Inspect.output.find("Intel HEX"), std::string::npos);
        BinaryRun Patch = Command(Dir, {"patch", "fw.bin", "--crystal", "125000000"});
        EXPECT_EQ(Patch.status, 0) << Patch.errors;
        EXPECT_EQ(Dir.read("fw.bin"), Head + NewImage);
    }
}

// Records whose last 36 bytes carry no frame: refused as a binary's are
// (status 1), with the form said.
TEST(HexImage, WithoutTheBlockFrameIsRefusedAsABinaryIs)
{
    TempDir Dir;
    const std::string Text = MakeHex(OldImage.substr(0, 20) + std::string(36, '\xA5'), 0, {});
    Dir.write("fw.hex", Text);
    BinaryRun Inspect = Command(Dir, {"inspect", "fw.hex"});
    EXPECT_EQ(Inspect.status, 1);
    EXPECT_NE(Inspect.output.find("Image:        fw.hex\nForm:         Intel HEX, addresses 00000000 to 00000037, "
                                  "block at 00000014\nSize:         56 bytes\n"),
              std::string::npos)
        << Inspect.output;
    EXPECT_EQ(Inspect.errors, "quarzset: 'fw.hex' holds no block: its last 36 bytes do not carry the frame 00 FF .. "
                              "FF 00; the image is unchanged\n");
    BinaryRun Patch = Command(Dir, {"patch", "fw.hex", "--crystal", "125000000"});
    EXPECT_EQ(Patch.status, 1);
    EXPECT_EQ(Patch.errors, "quarzset: cannot patch 'fw.hex': its last 36 bytes do not carry the frame 00 FF .. FF "
                            "00; the image is unchanged\n");
    EXPECT_EQ(Dir.read("fw.hex"), Text);
}

} // namespace
