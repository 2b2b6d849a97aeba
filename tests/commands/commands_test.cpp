// The commands run as the built binary, standard output and error captured
// byte for byte: the block of `patch --crystal` against the dialogue's for a
// table of crystals in both modes, inspect's ranges against the core's, the
// calibration, putting an old block back, two patches at once, and the bad
// operands, each with its message, status and the image unchanged; a lone
// argument naming a file, inspected.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "support/binary_harness.h"

namespace {

// Exactly twenty characters, so in an image built as Head plus a 36-byte block the block starts at
// offset 20 and the file is 56 bytes long; the inspect test expects both numbers. Changing the
// length of this text means changing them too.
const std::string Head = "twenty bytes of code";
// A block of the current layout whose words agree on no crystal.
const std::string OldBlock("\x00\xFF\x01\x23\x45\x67\x89\xAB\xCD\xEF\x0A\x1B\x2C\x3D\x4E\x5F\x60\x71"
                           "\x82\x93\xA4\xB5\xC6\xD7\xE8\xF9\x0F\xF0\xFF\x00\x10\x20\x30\x40\xFF\x00",
                           36);
// The block for a 125 MHz crystal: the frame bytes 00 FF, eight big-endian 32-bit words for the
// steps from 10 MHz down to 1 Hz, then FF 00. Each word is step * 2^32 / crystal, rounded: for 10
// MHz 343597383.68 becomes 343597384 (14 7A E1 48), and for 1 Hz 34.36 becomes 34 (00 00 00 22).
// The length 36 must be passed, because the first byte is 0 and a plain C string would end there.
const std::string Block125M("\x00\xFF\x14\x7A\xE1\x48\x02\x0C\x49\xBA\x00\x34\x6D\xC6\x00\x05\x3E\x2D"
                            "\x00\x00\x86\x38\x00\x00\x0D\x6C\x00\x00\x01\x58\x00\x00\x00\x22\xFF\x00",
                            36);

// Runs the binary inside the temporary directory, so the tests name their files relatively and the
// messages quote those short names. Environment entries have the form NAME=value; the tests use
// 87=Y and 87=N to choose the arithmetic.
BinaryRun Command(const TempDir& Dir, std::vector<std::string> Arguments, std::vector<std::string> Environment = {})
{
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = std::move(Arguments);
    Options.environment = std::move(Environment);
    return RunBinary(Options);
}

// The value of a JSON member (the text up to the next comma, brace or line
// end; a string without its quotes), the Nth occurrence from 0.
std::string Member(const std::string& Json, const std::string& Key, size_t Nth = 0)
{
    size_t At = 0;
    for (size_t Each = 0; Each <= Nth; ++Each) {
        // The pattern holds the quotes on both sides of the key, so "crystal" does not match
        // "crystal_x80". At already stands behind the previous match, so each turn finds the next
        // occurrence.
        At = Json.find("\"" + Key + "\": ", At);
        // The marker is returned instead of an empty text, so a comparison fails with the name of
        // the absent member in its message.
        if (At == std::string::npos)
            return "<missing " + Key + ">";
        // Skips the key, its two quotes, the colon and the blank: for "size" that is 4 + 4 = 8
        // characters, which leaves At on the first character of the value.
        At += Key.size() + 4;
    }
    // The value ends at the first comma, brace or line end, even one inside a string or a list.
    // This suits the members read here, such as 56, null, [] and [1], but a list of two numbers
    // would be cut after the first. When none of the three follows, substr stops at the end of the
    // text.
    size_t End = Json.find_first_of(",}\n", At);
    std::string Value = Json.substr(At, End - At);
    if (Value.size() >= 2 && Value.front() == '"')
        Value = Value.substr(1, Value.size() - 2);
    return Value;
}

// Twenty hexadecimal digits and the terminating zero fill the 21 characters. The form has a fixed
// width, so two positive values can be compared in order as plain strings, which the range checks
// below do.
std::string Hex(ExtendedReal X)
{
    char Text[21];
    ExtendedToHex(X, Text);
    return Text;
}

// The inverse of Hex: the first four digits are sign and exponent, the other sixteen the
// significand. It carries a crystal from the program's JSON into the core bit for bit, with no
// decimal rounding between. Text that is not hexadecimal, such as Member's marker for an absent
// key, makes the conversion throw, and the test fails.
ExtendedReal FromHex(const std::string& Text)
{
    return ExtendedReal{std::stoull(Text.substr(4), nullptr, 16),
                        static_cast<uint16_t>(std::stoul(Text.substr(0, 4), nullptr, 16))};
}

std::string BlockHex(const std::string& Bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string Text;
    for (char Each : Bytes) {
        // The cast comes first because char may be signed: the byte FF would otherwise be -1, and
        // its shift would give a negative index into Digits.
        uint8_t Byte = static_cast<uint8_t>(Each);
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 0xF];
    }
    return Text;
}

// ---- The same block as the dialogue ---------------------------------------

struct ModeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest allows there.
    const char* name;
    std::vector<std::string> environment;
};

class SameBlockAsTheDialogue : public testing::TestWithParam<ModeCase> {};

// Where the commands write a block, it is the dialogue's block for the same
// answer; a crystal that is not positive, or whose block has a word of 0, the
// commands refuse although the dialogue writes it, and so do they every
// crystal the dialogue's run ends for.
TEST_P(SameBlockAsTheDialogue, ForEveryCrystalOfTheTable)
{
    struct CrystalCase {
        const char* crystal;
        bool isUsable; // every word at least 1
    };
    // The ends follow from the rounding of step * 2^32 / crystal. At 8589934592 (2^33) the 1 Hz
    // quotient is exactly 0.5, which goes to the even 0; a little below, it is above 0.5 and gives
    // 1. At 20000000 the 10 MHz quotient is 2^31, one more than the largest signed 32-bit integer;
    // the lower end, 0.0046566 Hz higher, brings it down by the half that makes it round to
    // 2147483647.
    const CrystalCase Crystals[] = {
        {"125000000", true}, {"50000000", true}, {"20000001", true}, {"125001887.11", true},
        {"125001887.5", true}, {"1.25E8", true}, {"125e$6", true}, {"0.5e9", true},
        {"99999999.99999999999999", true}, {"180000000.000000001", true}, {"8589934591", true},
        // the ends the refusals state, each itself usable
        {"20000000.0046566128767", true}, {"8589934591.99999999907", true},
        // the very last crystal whose 1 Hz word is 1, written exactly: read back one value beyond
        {"8589934591.99999999953", false},
        // the dialogue writes them; no generator can use them
        {"8589934592", false}, {"-125000000", false}, {"1e18", false}, {"1e4000", false}, {"-20000000", false},
        {"1.1E4932", false}, {"1.18973149535723176502E4932", false},
        // refused by both: no valid block
        {"20000000", false}, {"0", false}, {"-0", false}, {"10000000", false}, {"1e-4940", false},
        {"1e-4900", false}, {"-1", false},
    };
    // The exact ends appear here because the patch runs with --exact; without it the message gives
    // them rounded, as the case CrystalInMegahertz further down shows.
    const std::string Usable = "; usable crystals are from 20000000.0046566128767 to 8589934591.99999999907 Hz; "
                               "nothing written\n";
    for (const CrystalCase& Case : Crystals) {
        SCOPED_TRACE(Case.crystal);
        TempDir Dir;
        // Both files start from the same bytes, and OldBlock is no crystal's block, so a run that
        // writes a computed block always changes its file.
        const std::string Image = Head + OldBlock;
        Dir.write("dialogue.bin", Image);
        Dir.write("command.bin", Image);
        // The dialogue gets its answers on standard input, first the crystal and then the image's
        // name, each ended by CR LF. Its result is the reference the command is measured against.
        BinaryRun Dialogue =
            RunBinary(std::string(Case.crystal) + "\r\ndialogue.bin\r\n", Dir.path(), GetParam().environment);
        // Every digit of the usable ends, as --exact states them.
        BinaryRun Patch =
            Command(Dir, {"patch", "command.bin", "--crystal", Case.crystal, "--exact"}, GetParam().environment);
        // The branch is chosen by the dialogue's own exit status, before the table's flag is
        // looked at: for an entry the reader itself rejects, isUsable plays no part and the
        // command must report a usage error, status 2.
        if (Dialogue.status == 106) {
            // Beyond the largest finite value after the reader's roundings.
            EXPECT_EQ(Patch.status, 2);
            EXPECT_NE(Patch.errors.find("is not a number"), std::string::npos) << Patch.errors;
            EXPECT_EQ(Dir.read("command.bin"), Image);
        } else if (Case.isUsable) {
            ASSERT_EQ(Dialogue.status, 0);
            EXPECT_EQ(Patch.status, 0) << Patch.errors;
            EXPECT_EQ(Dir.read("command.bin"), Dir.read("dialogue.bin"));
            // Equal files would also result if neither run had written anything; this line rules
            // that out.
            EXPECT_NE(Dir.read("command.bin"), Image);
            EXPECT_EQ(Patch.errors, "");
        } else {
            EXPECT_EQ(Patch.status, 1);
            EXPECT_EQ(Patch.output, "");
            EXPECT_EQ(Dir.read("command.bin"), Image);
            const std::string Start = std::string("quarzset: the crystal ") + Case.crystal + " Hz ";
            // Searching backwards from position 0 can match only there, so this tests that the
            // message begins with Start, in which the crystal stands as it was typed.
            EXPECT_EQ(Patch.errors.rfind(Start, 0), 0u) << Patch.errors;
            EXPECT_TRUE(Patch.errors.ends_with(Usable)) << Patch.errors;
            // When the dialogue ended with an error, the command's message must carry the same
            // code, for example 207 for a word that does not fit 32 bits. A crystal that is not
            // positive is refused for its sign with no code in the text, and a dialogue that ended
            // with 0 has none to compare.
            if (Dialogue.status != 0 && Patch.errors.find("is not positive") == std::string::npos) {
                EXPECT_NE(Patch.errors.find(", code " + std::to_string(Dialogue.status) + ")"), std::string::npos)
                    << Patch.errors;
            }
        }
    }
}

// The first mode sets no variable and so shows the default, the second asks for the coprocessor by
// name, and the third selects the software arithmetic. The whole crystal table runs once in each.
INSTANTIATE_TEST_SUITE_P(Modes, SameBlockAsTheDialogue,
                         testing::Values(ModeCase{"Coprocessor", {}}, ModeCase{"CoprocessorByY", {"87=Y"}},
                                         ModeCase{"Software", {"87=N"}}),
                         [](const testing::TestParamInfo<ModeCase>& Info) { return std::string(Info.param.name); });

// ---- inspect ----------------------------------------------------------------

TEST(Inspect, ShowsTheRangesTheCoreFindsAndNeverWrites)
{
    TempDir Dir;
    const std::string Image = Head + Block125M;
    Dir.write("fw.bin", Image);
    // With the write permission gone, an inspect that opened the image for writing would fail
    // here, except for root, whom the mode bits do not stop. The comparison at the end of the test
    // covers a write in that case too.
    chmod(Dir.file("fw.bin").c_str(), 0444);
    // The ranges are the floating-point unit's whatever the mode.
    for (const char* Mode : {"87=Y", "87=N"}) {
        BinaryRun Run = Command(Dir, {"inspect", "fw.bin", "--json"}, {Mode});
        ASSERT_EQ(Run.status, 0) << Run.errors;
        EXPECT_EQ(Run.errors, "");
        // 20 bytes of Head and 36 of the block.
        EXPECT_EQ(Member(Run.output, "size"), "56");
        EXPECT_EQ(Member(Run.output, "offset"), "20");
        EXPECT_EQ(Member(Run.output, "framed"), "true");
        EXPECT_EQ(Member(Run.output, "block"), BlockHex(Block125M));
        EXPECT_EQ(Member(Run.output, "arithmetic"), std::string(Mode) == "87=N" ? "software" : "coprocessor");
        // The expected values come from the core, called here inside the test process: bytes to
        // block, block to words, words to one crystal range for each word and the range they all
        // share. The order of the calls matters, as each fills the input of the next.
        BlockWords Words;
        TuningBlock Block;
        BlockFromBytes(reinterpret_cast<const uint8_t*>(Block125M.data()), Block);
        DecodeWords(Block, Words);
        BlockCrystals Found;
        FindBlockCrystals(Words, Found);
        // The JSON lists the words in the order of DecadeSteps, so occurrence number Step of a key
        // belongs to word number Step. With eight words numbered 0 to 7, occurrence 8 of a range
        // key is the shared range that follows them.
        for (uint8_t Step = 0; Step < StepCount; ++Step) {
            EXPECT_EQ(Member(Run.output, "step_hz", Step), std::to_string(DecadeSteps[Step]));
            EXPECT_EQ(Member(Run.output, "word", Step), std::to_string(Words[Step]));
            EXPECT_EQ(Member(Run.output, "crystal_min_x80", Step), Hex(Found.words[Step].low));
            EXPECT_EQ(Member(Run.output, "crystal_max_x80", Step), Hex(Found.words[Step].high));
            char Low[DecimalTextSize];
            ExtendedToDecimal(Found.words[Step].low, Low);
            EXPECT_EQ(Member(Run.output, "crystal_min", Step), Low);
        }
        // The intersection holds 125000000 and is the 10 MHz word's own.
        EXPECT_EQ(Member(Run.output, "crystal_min_x80", 8), Hex(Found.shared.low));
        EXPECT_EQ(Member(Run.output, "crystal_max_x80", 8), Hex(Found.shared.high));
        // The text compared with is 125000000 as an extended value: exponent 4019 for 2^26 and a
        // significand of about 1.8626. For two positive values the order of the strings is the
        // order of the numbers. The crystal lies strictly inside, because the 10 MHz quotient
        // 343597383.68 is well away from a rounding edge; half a unit of that word is only about
        // 0.18 Hz of crystal.
        EXPECT_LT(Member(Run.output, "crystal_min_x80", 8), "4019EE6B280000000000");
        EXPECT_GT(Member(Run.output, "crystal_max_x80", 8), "4019EE6B280000000000");
        EXPECT_EQ(Member(Run.output, "outside_steps_hz"), "[]");
    }
    EXPECT_EQ(Dir.read("fw.bin"), Image);
}

// One altered word is enough to break the agreement. A 1 Hz word of 35 needs a crystal between
// 2^32 / 35.5 and 2^32 / 34.5, about 120.98 to 124.49 MHz, while the other seven words still share
// a range around 125 MHz.
TEST(Inspect, NamesTheWordsOutsideTheRangeTheOthersShare)
{
    TempDir Dir;
    std::string Tampered = Block125M;
    // Index 33 is the lowest byte of the last word: two frame bytes, seven words of four bytes,
    // then three higher bytes.
    Tampered[33] = '\x23'; // the 1 Hz word 34 becomes 35
    Dir.write("fw.bin", Head + Tampered);
    BinaryRun Run = Command(Dir, {"inspect", "fw.bin"});
    EXPECT_EQ(Run.status, 0);
    EXPECT_NE(Run.output.find("The words agree on no crystal: the block was not computed this way.\n"
                              "Outside the range the others share ("),
              std::string::npos)
        << Run.output;
    // The list after the colon has to end right after 1 Hz, so no other step is blamed along with
    // it.
    EXPECT_NE(Run.output.find(" Hz): 1 Hz\n"), std::string::npos) << Run.output;
    BinaryRun Json = Command(Dir, {"inspect", "fw.bin", "--json"});
    // Occurrence 8 is the shared range again; it is null here because the eight ranges have no
    // crystal in common.
    EXPECT_EQ(Member(Json.output, "crystal_min", 8), "null");
    EXPECT_EQ(Member(Json.output, "outside_steps_hz"), "[1]");
}

// A block only crystals too large for any generator give: said so, and the
// simplest of them not offered as what the image is for.
TEST(Inspect, SaysThatNoUsableCrystalGivesABlockOfWordsOfZero)
{
    TempDir Dir;
    // The two-byte pieces are built with an explicit length because each holds a 0 byte. All eight
    // words are 0, so the 10 MHz word sets the lower end: 10^7 * 2^32 / crystal is at most 0.5
    // from 2^33 * 10^7 Hz upwards, which the output shows as 8.589935E+16.
    Dir.write("fw.bin", Head + std::string("\x00\xFF", 2) + std::string(32, '\0') + std::string("\xFF\x00", 2));
    BinaryRun Run = Command(Dir, {"inspect", "fw.bin"});
    EXPECT_EQ(Run.status, 0) << Run.errors;
    // Only the first line of the output is compared, without its line end.
    EXPECT_EQ(Run.output.substr(0, Run.output.find('\n')),
              "Made for no usable crystal (the block is the same for any crystal from 8.589935E+16 to 1.189731E+4932 Hz, "
              "none of which a generator can use)");
    BinaryRun Json = Command(Dir, {"inspect", "fw.bin", "--json"});
    EXPECT_EQ(Member(Json.output, "crystal_usable"), "false");
    // The JSON still reports the simplest crystal of the range, so a reader of it has to look at
    // crystal_usable before using the number.
    EXPECT_EQ(Member(Json.output, "crystal_simplest"), "1E+4932");
    // The counterpart: the same member must turn true for an ordinary block, otherwise a constant
    // false would pass.
    Dir.write("fw.bin", Head + Block125M);
    EXPECT_EQ(Member(Command(Dir, {"inspect", "fw.bin", "--json"}).output, "crystal_usable"), "true");
}

// ---- patch ------------------------------------------------------------------

TEST(Calibration, FindsTheCrystalTheMeasurementImpliesAndWritesItsBlock)
{
    // Made for 125 MHz; set to 10 MHz the generator showed 10.000008 MHz, so
    // the crystal is 0.8 ppm fast.
    for (const char* Mode : {"87=Y", "87=N"}) {
        SCOPED_TRACE(Mode);
        TempDir Dir;
        Dir.write("fw.bin", Head + Block125M);
        BinaryRun Run =
            Command(Dir, {"patch", "fw.bin", "--at", "10000000", "--measured", "10000008", "--json"}, {Mode});
        ASSERT_EQ(Run.status, 0) << Run.errors;
        // 10000000 has a single digit other than 0, the 1 of the 10 MHz place, so the increment is
        // that one word of the block.
        EXPECT_EQ(Member(Run.output, "increment"), "343597384");
        EXPECT_EQ(Member(Run.output, "written"), "true");
        const std::string Deviation = Member(Run.output, "deviation_ppm");
        // The reading is 8 Hz above 10000000, which is 0.8 parts in a million. The found crystal
        // is reading * 2^32 / increment, about 125000099.884 Hz.
        EXPECT_NEAR(std::stod(Deviation), 0.8, 1e-9) << Deviation;
        // The crystal found lies in the range of the block now in the image.
        const std::string Found = Member(Run.output, "crystal_x80");
        // This inspect runs without the mode, which does not matter since the ranges do not depend
        // on it. Found is compared as a hexadecimal string, and it may lie on either end of the
        // range.
        BinaryRun After = Command(Dir, {"inspect", "fw.bin", "--json"});
        EXPECT_LE(Member(After.output, "crystal_min_x80", 8), Found);
        EXPECT_GE(Member(After.output, "crystal_max_x80", 8), Found);
        EXPECT_EQ(Member(After.output, "block"), Member(Run.output, "new_block"));
        // And that block is the dialogue's for the crystal found, in the mode.
        TuningBlock Expected{};
        // Engine and control word are chosen together to match the mode the binary ran in. The
        // crystal is taken from crystal_x80 and not from its decimal text, so the core starts from
        // exactly the value the program used.
        ASSERT_EQ(BlockForCrystalOn(std::string(Mode) == "87=N" ? ArithmeticEngine::Software : ArithmeticEngine::Coprocessor,
                                    std::string(Mode) == "87=N" ? ControlWordSoftware : ControlWordCoprocessor,
                                    FromHex(Found), Expected),
                  0);
        // The 36 bytes of a TuningBlock that go into the image begin at index 1 of its array, so
        // every comparison with file bytes starts at bytes + 1.
        EXPECT_EQ(Dir.read("fw.bin"), Head + std::string(reinterpret_cast<char*>(Expected.bytes + 1), 36));
    }
}

// A crystal about a power of ten from the image's, a zero typed too many or
// too few, is refused (status 1, the image as it was) until --force asks for
// it; then it is written as any crystal, and said so. A real swap of
// crystals asks nothing.
TEST(Patch, OfACrystalAPowerOfTenFromTheImagesAsksForForce)
{
    // The image's crystal is recovered from the rounded words, not remembered: 10^7 * 2^32 /
    // 343597384 is 124999999.884, slightly below the 125000000 the block was made for.
    const std::string Refusal = "quarzset: the crystal {typed} Hz is about {factor} times the image's crystal "
                                "124999999.884 Hz (a zero too many or too few?); give --force to patch all the same; "
                                "the image is unchanged\n";
    // The ratios to the image's crystal are 10, 10.24 and about 9.70, and all three count as about
    // ten. Together with the 10.4 of 1300000000 below, which passes without a question, they hold
    // the tolerance between 2.4 and 4 percent above the power of ten.
    const struct {
        const char* typed;
        const char* factor;
    } Cases[] = {{"1250000000", "10"}, {"1.28e9", "10"}, {"1213000000", "10"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.typed);
        TempDir Dir;
        Dir.write("fw.bin", Head + Block125M);
        BinaryRun Run = Command(Dir, {"patch", "fw.bin", "--crystal", Case.typed});
        EXPECT_EQ(Run.status, 1);
        std::string Expected = Refusal;
        // The lengths 7 and 8 are those of the placeholders with their braces; they must change if
        // the placeholders do.
        Expected.replace(Expected.find("{typed}"), 7, Case.typed);
        Expected.replace(Expected.find("{factor}"), 8, Case.factor);
        EXPECT_EQ(Run.errors, Expected);
        EXPECT_EQ(Run.output, "");
        EXPECT_EQ(Dir.read("fw.bin"), Head + Block125M);
        BinaryRun Json = Command(Dir, {"patch", "fw.bin", "--crystal", Case.typed, "--json"});
        EXPECT_EQ(Json.status, 1);
        EXPECT_EQ(Member(Json.output, "refusal"), "crystal_power_of_ten");
        // This is the exponent, 1 for ten times, while the text message gives the factor itself.
        EXPECT_EQ(Member(Json.output, "power_of_ten"), "1");
        EXPECT_EQ(Member(Json.output, "written"), "false");

        // Both refused runs have left the image alone, so the forced run starts from the same 125
        // MHz block, and its message compares with the same crystal.
        BinaryRun Forced = Command(Dir, {"patch", "fw.bin", "--crystal", Case.typed, "--force"});
        ASSERT_EQ(Forced.status, 0) << Forced.errors;
        EXPECT_NE(Forced.output.find("\n              about 10 times the image's crystal, patched as --force asks\n"),
                  std::string::npos)
            << Forced.output;
        // The expected block is computed from the crystal the refused JSON run reported, which
        // shows that --force changes only the question and not the crystal that is written.
        TuningBlock Written{};
        ASSERT_EQ(BlockForCrystal(FromHex(Member(Json.output, "crystal_x80")), Written), 0);
        EXPECT_EQ(Dir.read("fw.bin"), Head + std::string(reinterpret_cast<char*>(Written.bytes + 1), 36));
    }
    // 125 to 50 MHz, and 10 times and 4 % more: no question.
    for (const char* Typed : {"50000000", "1300000000"}) {
        TempDir Dir;
        Dir.write("fw.bin", Head + Block125M);
        BinaryRun Run = Command(Dir, {"patch", "fw.bin", "--crystal", Typed, "--json"});
        EXPECT_EQ(Run.status, 0) << Typed << Run.errors;
        // A change by a factor of 0.4 or 10.4 is no slip of a zero, so the member is null and
        // nothing needed forcing.
        EXPECT_EQ(Member(Run.output, "power_of_ten"), "null");
        EXPECT_EQ(Member(Run.output, "forced"), "false");
    }
}

// The increment of a frequency is each decimal digit times the word of its place, added up from
// words already rounded. For 12345678 the sum is 424194266. Setting and reading are equal here,
// and --dry-run keeps the file out of it, so the increment alone is under test.
TEST(Calibration, WithSeveralDigitsSumsTheirWords)
{
    TempDir Dir;
    Dir.write("fw.bin", Head + Block125M);
    BinaryRun Run = Command(Dir, {"patch", "fw.bin", "--at", "12345678", "--measured", "12345678", "--dry-run",
                                  "--json"});
    ASSERT_EQ(Run.status, 0) << Run.errors;
    EXPECT_EQ(Member(Run.output, "increment"),
              std::to_string(343597384 + 2 * 34359738 + 3 * 3435974 + 4 * 343597 + 5 * 34360 + 6 * 3436 + 7 * 344 +
                             8 * 34));
    EXPECT_EQ(Member(Run.output, "written"), "false");
    EXPECT_EQ(Dir.read("fw.bin"), Head + Block125M);
}

TEST(PatchBlock, PutsBackTheOldBlockAnEarlierPatchListed)
{
    TempDir Dir;
    // OldBlock has a valid frame, though its words fit no crystal. It can therefore be patched
    // over and also be given back through --block, which asks for the frame and not for words that
    // agree.
    const std::string Image = Head + OldBlock;
    Dir.write("fw.bin", Image);
    BinaryRun First = Command(Dir, {"patch", "fw.bin", "--crystal", "125000000"});
    ASSERT_EQ(First.status, 0) << First.errors;
    EXPECT_EQ(Dir.read("fw.bin"), Head + Block125M);
    size_t At = First.output.find("Old block:    ");
    ASSERT_NE(At, std::string::npos);
    // The label with its padding is 14 characters long, and 36 bytes make 72 digits.
    std::string Listed = First.output.substr(At + 14, 72);
    EXPECT_EQ(Listed, BlockHex(OldBlock));
    // Blanks between the digits are allowed, and lower case.
    std::string Spaced;
    // Puts a blank before each pair except the first, so the text has no leading blank: 00FF01
    // becomes 00 FF 01.
    for (size_t Each = 0; Each < Listed.size(); Each += 2)
        Spaced += (Each ? " " : "") + Listed.substr(Each, 2);
    for (char& Each : Spaced)
        Each = static_cast<char>(std::tolower(static_cast<unsigned char>(Each)));
    BinaryRun Back = Command(Dir, {"patch", "fw.bin", "--block", Spaced});
    ASSERT_EQ(Back.status, 0) << Back.errors;
    // The whole file is compared, so the bytes before the block must also have come through both
    // patches unchanged.
    EXPECT_EQ(Dir.read("fw.bin"), Image);
}

// A dry run still computes and reports everything an actual patch would, including the new block;
// only the member written and the file itself show the difference.
TEST(PatchDryRun, ShowsTheNewBlockAndWritesNothing)
{
    TempDir Dir;
    Dir.write("fw.bin", Head + OldBlock);
    BinaryRun Run = Command(Dir, {"patch", "fw.bin", "--crystal", "125000000", "--dry-run", "--json"});
    ASSERT_EQ(Run.status, 0) << Run.errors;
    EXPECT_EQ(Member(Run.output, "old_block"), BlockHex(OldBlock));
    EXPECT_EQ(Member(Run.output, "new_block"), BlockHex(Block125M));
    EXPECT_EQ(Member(Run.output, "crystal"), "125000000.000000000000");
    EXPECT_EQ(Member(Run.output, "crystal_x80"), "4019EE6B280000000000");
    EXPECT_EQ(Member(Run.output, "written"), "false");
    EXPECT_EQ(Dir.read("fw.bin"), Head + OldBlock);
}

// Two real processes patch one image at once, many times over: under the
// lock one sees the image before the other's patch or after it, never a mix,
// and the image ends with one of the two blocks whole.
TEST(PatchesAtOnce, NeverInterleave)
{
    TempDir Dir;
    const std::string Image = Head + OldBlock;
    // Kept as hexadecimal text because it is compared only with the program's JSON and with
    // BlockHex. Its first word 33333333 is 858993459, from 858993459.2 for 10 MHz.
    const std::string Block50M = "00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00";
    // Which process gets the lock first is up to the scheduler, so the race is repeated, each
    // round starting again from the old block.
    for (int Round = 0; Round < 20; ++Round) {
        Dir.write("fw.bin", Image);
        BinaryRun Runs[2];
        pid_t Children[2];
        int Pipes[2][2];
        const char* Crystals[2] = {"125000000", "50000000"};
        for (int Each = 0; Each < 2; ++Each) {
            ASSERT_EQ(pipe(Pipes[Each]), 0);
            Children[Each] = fork();
            if (Children[Each] == 0) {
                close(Pipes[Each][0]);
                // The child runs the binary and sends back the old block that run saw, followed by
                // its exit status. That is about 75 bytes, which fit in the pipe, so the child
                // does not block on a parent that is still reading from the other one.
                BinaryRun Run = Command(Dir, {"patch", "fw.bin", "--crystal", Crystals[Each], "--json"});
                std::string Old = Member(Run.output, "old_block") + "\n" + std::to_string(Run.status) + "\n";
                if (write(Pipes[Each][1], Old.data(), Old.size()) < 0)
                    _exit(1);
                // The child must not return into the test body, where it would carry on as a
                // second test process. _exit also skips the exit handlers and the stdio buffers
                // copied from the parent, whose contents would otherwise be written twice.
                _exit(0);
            }
            // Needed before the next fork: read reports the end only when no process holds a write
            // end. Left open, the parent's own copy would block its loop below for ever, and the
            // second child would inherit a copy of the first pipe's as well.
            close(Pipes[Each][1]);
        }
        std::string Seen[2];
        for (int Each = 0; Each < 2; ++Each) {
            char Chunk[256];
            ssize_t Got;
            // Reads until the child has closed its end, since one read may return only a part of
            // the message.
            while ((Got = read(Pipes[Each][0], Chunk, sizeof Chunk)) > 0)
                Seen[Each].append(Chunk, static_cast<size_t>(Got));
            close(Pipes[Each][0]);
            int Status = 0;
            // Collects the child so that no zombie stays behind in any round. Its status is not
            // looked at, because a failed run already shows in the text sent, which then matches
            // none of the expected ones.
            waitpid(Children[Each], &Status, 0);
        }
        // The 0 after the block is the exit status, so each comparison also demands that both
        // patches succeeded. If the 125 MHz process went first, it saw the original and the other
        // saw its block, and the file ends with the 50 MHz block; in the other order the roles are
        // exchanged.
        const std::string Original = BlockHex(OldBlock) + "\n0\n";
        const std::string After125 = BlockHex(Block125M) + "\n0\n";
        const std::string After50 = Block50M + "\n0\n";
        std::string Final = BlockHex(Dir.read("fw.bin").substr(Head.size()));
        // Whoever came second saw the first one's block, and its own is last.
        if (Seen[0] == Original) {
            EXPECT_EQ(Seen[1], After125);
            EXPECT_EQ(Final, Block50M);
        } else {
            EXPECT_EQ(Seen[0], After50);
            EXPECT_EQ(Seen[1], Original);
            EXPECT_EQ(Final, BlockHex(Block125M));
        }
        EXPECT_EQ(Dir.read("fw.bin").substr(0, Head.size()), Head);
    }
}

// ---- Refusals and usage errors -----------------------------------------------

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string image; // fw.bin's bytes; a directory named firmware is always there
    // In this table 2 stands for a command line that cannot be carried out or an image that cannot
    // be opened, and 1 for a well-formed request that the crystal, the block or the image's
    // contents rule out.
    int status;
    std::string errors;
};

// Each case compares standard error as a whole, not a part of it, so any change in the wording of
// a message has to be repeated in the table.
class Refused : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, WithItsMessageAndStatusLeavingTheImageAsItWas)
{
    TempDir Dir;
    Dir.write("fw.bin", GetParam().image);
    // Gives the two cases that name a directory something to find.
    mkdir(Dir.file("firmware").c_str(), 0755);
    BinaryRun Run = Command(Dir, GetParam().arguments);
    EXPECT_EQ(Run.status, GetParam().status);
    EXPECT_EQ(Run.errors, GetParam().errors);
    EXPECT_EQ(Run.output, "");
    EXPECT_EQ(Dir.read("fw.bin"), GetParam().image);
}

// Strings at namespace scope are initialised in the order of their definition, so this one has to
// stay below Head and OldBlock, which it copies.
const std::string Framed = Head + OldBlock;
// Ends the messages about a wrong command line. Refusals with status 1 and images that cannot be
// opened come without it.
const std::string Hint = "Try 'quarzset --help'.\n";

// Some cases fix which complaint wins: garbage after --resolution is reported as an option out of
// place, not as a bad number, and the short block in TwoSources as a second source. A unit apart
// is explained only for MHz, where 12.5 becomes 12500000; a separate Hz is simply an extra
// operand. In CrystalInMegahertz the 10 MHz quotient is about 3.4 * 10^14, far beyond 32 bits.
// CalibrationOnZeroWords has the increment 1 * 0, by which nothing can be divided.
INSTANTIATE_TEST_SUITE_P(
    Operands, Refused,
    testing::Values(
        RefusalCase{"NotANumber", {"patch", "fw.bin", "--crystal", "12abc"}, Framed, 2,
                    "quarzset: --crystal: '12abc' is not a number (digits, an optional point and exponent)\n" + Hint},
        // Numbers as people type them: the hint names the number meant.
        RefusalCase{"CommasBetweenGroups", {"patch", "fw.bin", "--crystal", "125,000,000"}, Framed, 2,
                    "quarzset: --crystal: '125,000,000' is not a number: write the digits without separators "
                    "(125000000)\n" + Hint},
        RefusalCase{"BlanksInTheNumber", {"patch", "fw.bin", "--crystal", "125 000 000"}, Framed, 2,
                    "quarzset: --crystal: '125 000 000' is not a number: write the digits without separators "
                    "(125000000)\n" + Hint},
        RefusalCase{"PointsBetweenGroups", {"patch", "fw.bin", "--crystal", "125.000.000"}, Framed, 2,
                    "quarzset: --crystal: '125.000.000' is not a number: write the digits without separators "
                    "(125000000)\n" + Hint},
        RefusalCase{"CommaWithAnExponent", {"patch", "fw.bin", "--crystal", "1,25E8"}, Framed, 2,
                    "quarzset: --crystal: '1,25E8' is not a number: write the decimal point as a point, not a comma "
                    "(1.25E8)\n" + Hint},
        RefusalCase{"UnitInTheOperand", {"patch", "fw.bin", "--crystal", "125 MHz"}, Framed, 2,
                    "quarzset: --crystal: '125 MHz' is not a number: give plain hertz, without a unit (125000000 or "
                    "125e6)\n" + Hint},
        RefusalCase{"UnitApart", {"patch", "fw.bin", "--crystal", "125", "MHz"}, Framed, 2,
                    "quarzset: --crystal: 125 was read as hertz; write 125000000 or 125e6\n" + Hint},
        RefusalCase{"UnitApartBeforeTheImage", {"patch", "--crystal=12.5", "MHz", "fw.bin"}, Framed, 2,
                    "quarzset: --crystal: 12.5 was read as hertz; write 12500000 or 12.5e6\n" + Hint},
        RefusalCase{"MeasuredUnitApart", {"patch", "fw.bin", "--at", "10000000", "--measured", "10.000008", "MHz"},
                    Framed, 2, "quarzset: --measured: 10.000008 was read as hertz; write 10000008 or 10.000008e6\n" + Hint},
        RefusalCase{"HertzApartIsAnOperand", {"patch", "fw.bin", "--crystal", "125000000", "Hz"}, Framed, 2,
                    "quarzset: patch: extra operand 'Hz'\n" + Hint},
        RefusalCase{"CrystalInMegahertz", {"patch", "fw.bin", "--crystal", "125.000001"}, Framed, 1,
                    "quarzset: the crystal 125.000001 Hz gives no valid block (a word does not fit 32 bits, code 207); "
                    "usable crystals are from about 20 MHz to 8.59 GHz; nothing written; looks like MHz: 125000001 "
                    "Hz?\n"},
        RefusalCase{"UsableCrystalsToEveryDigit", {"patch", "fw.bin", "--crystal", "0", "--exact"}, Framed, 1,
                    "quarzset: the crystal 0 Hz is not positive; usable crystals are from 20000000.0046566128767 to "
                    "8589934591.99999999907 Hz; nothing written\n"},
        RefusalCase{"EmptyCrystal", {"patch", "fw.bin", "--crystal", ""}, Framed, 2,
                    "quarzset: --crystal: '' is empty: a number of hertz is needed\n" + Hint},
        RefusalCase{"EmptyMeasurement", {"patch", "fw.bin", "--at", "10000000", "--measured="}, Framed, 2,
                    "quarzset: --measured: '' is empty: a number of hertz is needed\n" + Hint},
        RefusalCase{"SetFrequencyNotWhole", {"patch", "fw.bin", "--at", "1.5", "--measured", "1.5"}, Framed, 2,
                    "quarzset: --at: '1.5' is not a whole number of hertz from 1 to 99999999\n" + Hint},
        RefusalCase{"SetFrequencyTooLarge", {"patch", "fw.bin", "--at", "100000000", "--measured", "1"}, Framed, 2,
                    "quarzset: --at: '100000000' is not a whole number of hertz from 1 to 99999999\n" + Hint},
        // Readings and resolutions that mean nothing: usage errors, with the
        // plain reason, before the image is touched.
        RefusalCase{"NegativeReading", {"patch", "fw.bin", "--at", "1000000", "--measured", "-1000002"}, Framed, 2,
                    "quarzset: --measured: '-1000002' is not above 0 Hz\n" + Hint},
        RefusalCase{"ResolutionTooFine", {"patch", "fw.bin", "--at", "1000000", "--measured", "1000002", "--resolution", "1e-4950"},
                    Framed, 2, "quarzset: --resolution: '1e-4950' is not a resolution from 1e-30 to 1e30 Hz\n" + Hint},
        RefusalCase{"ResolutionTooCoarse", {"patch", "fw.bin", "--at", "1000000", "--measured", "1000002", "--resolution", "1e4932"},
                    Framed, 2, "quarzset: --resolution: '1e4932' is not a resolution from 1e-30 to 1e30 Hz\n" + Hint},
        RefusalCase{"ResolutionWithCrystal", {"patch", "fw.bin", "--crystal", "125000000", "--resolution", "garbage"}, Framed,
                    2, "quarzset: patch: --resolution is the counter's, for a calibration: give it with --at SET --measured HZ\n" + Hint},
        RefusalCase{"ResolutionWithBlock", {"patch", "fw.bin", "--block", BlockHex(OldBlock), "--resolution", "0.1"}, Framed,
                    2, "quarzset: patch: --resolution is the counter's, for a calibration: give it with --at SET --measured HZ\n" + Hint},
        RefusalCase{"ShortBlockHex", {"patch", "fw.bin", "--block", "00FF"}, Framed, 2,
                    "quarzset: --block: '00FF' is not 72 hexadecimal digits\n" + Hint},
        RefusalCase{"BlockWithoutFrame", {"patch", "fw.bin", "--block", std::string(72, '0')}, Framed, 1,
                    "quarzset: --block: the block does not carry the frame 00 FF .. FF 00; nothing written\n"},
        RefusalCase{"DirectoryToPatch", {"patch", "firmware", "--crystal", "125000000"}, Framed, 2,
                    "quarzset: cannot open 'firmware': it is a directory; an image is a regular file\n"},
        RefusalCase{"DirectoryToInspect", {"inspect", "firmware"}, Framed, 2,
                    "quarzset: cannot open 'firmware': it is a directory; an image is a regular file\n"},
        RefusalCase{"MissingImage", {"inspect", "nosuch.bin"}, Framed, 2,
                    "quarzset: cannot open 'nosuch.bin' (no such file, code 2)\n"},
        RefusalCase{"MissingDirectory", {"patch", "nodir/fw.bin", "--crystal", "1e8"}, Framed, 2,
                    "quarzset: cannot open 'nodir/fw.bin' for writing (no such directory, code 3)\n"},
        RefusalCase{"ShortImage", {"patch", "fw.bin", "--crystal", "125000000"}, std::string(16, 'Z'), 1,
                    "quarzset: cannot patch 'fw.bin': it is shorter than 36 bytes and holds no block; the image is "
                    "unchanged\n"},
        RefusalCase{"EmptyImage", {"patch", "fw.bin", "--crystal", "125000000"}, "", 1,
                    "quarzset: cannot patch 'fw.bin': it is shorter than 36 bytes and holds no block; the image is "
                    "unchanged\n"},
        RefusalCase{"NoFrame", {"patch", "fw.bin", "--crystal", "125000000"}, Head + std::string(36, '\xA5'), 1,
                    "quarzset: cannot patch 'fw.bin': its last 36 bytes do not carry the frame 00 FF .. FF 00; "
                    "the image is unchanged\n"},
        RefusalCase{"LastFrameByteWrong", {"patch", "fw.bin", "--crystal", "125000000"},
                    Head + OldBlock.substr(0, 35) + "\x01", 1,
                    "quarzset: cannot patch 'fw.bin': its last 36 bytes do not carry the frame 00 FF .. FF 00; "
                    "the image is unchanged\n"},
        RefusalCase{"CalibrationOnZeroWords", {"patch", "fw.bin", "--at", "1", "--measured", "1"},
                    Head + std::string("\x00\xFF", 2) + std::string(32, '\0') + std::string("\xFF\x00", 2), 1,
                    "quarzset: no crystal follows from the measurement: the increment for 1 Hz in the current block "
                    "is 0 (division by zero, code 200); the image is unchanged\n"},
        RefusalCase{"UnknownCommand", {"frob"}, Framed, 2, "quarzset: unknown command 'frob'\n" + Hint},
        RefusalCase{"UnknownOption", {"--frob"}, Framed, 2, "quarzset: unknown option '--frob'\n" + Hint},
        RefusalCase{"UnknownOptionOfInspect", {"inspect", "fw.bin", "--crystal", "1e8"}, Framed, 2,
                    "quarzset: inspect: --crystal is an option of patch\n" + Hint},
        RefusalCase{"MissingImageOperand", {"patch", "--crystal", "1e8"}, Framed, 2,
                    "quarzset: patch: missing image operand\n" + Hint},
        RefusalCase{"ExtraOperand", {"patch", "fw.bin", "other.bin", "--crystal", "50000000"}, Framed, 2,
                    "quarzset: patch: extra operand 'other.bin'\n" + Hint},
        RefusalCase{"MissingSource", {"patch", "fw.bin"}, Framed, 2,
                    "quarzset: patch: missing --crystal HZ, --at SET --measured HZ or --block HEX\n" + Hint},
        RefusalCase{"TwoSources", {"patch", "fw.bin", "--crystal", "1e8", "--block", "00"}, Framed, 2,
                    "quarzset: patch: --crystal, --at/--measured and --block exclude each other\n" + Hint},
        RefusalCase{"MissingValue", {"patch", "fw.bin", "--crystal"}, Framed, 2,
                    "quarzset: --crystal: missing value\n" + Hint},
        RefusalCase{"MeasurementWithoutSetting", {"patch", "fw.bin", "--measured", "1e7"}, Framed, 2,
                    "quarzset: patch: --measured needs --at SET\n" + Hint},
        RefusalCase{"ExtraAfterVersion", {"--version", "x"}, Framed, 2, "quarzset: extra operand 'x'\n" + Hint},
        // A value is a value, never the help.
        RefusalCase{"CrystalDashH", {"patch", "fw.bin", "--crystal", "-h"}, Framed, 2,
                    "quarzset: --crystal: '-h' is not a number (digits, an optional point and exponent)\n" + Hint},
        RefusalCase{"CrystalDashDashHelp", {"patch", "fw.bin", "--crystal", "--help"}, Framed, 2,
                    "quarzset: --crystal: '--help' is not a number (digits, an optional point and exponent)\n" +
                        Hint},
        RefusalCase{"BlockDashDashHelp", {"patch", "fw.bin", "--block", "--help"}, Framed, 2,
                    "quarzset: --block: '--help' is not 72 hexadecimal digits\n" + Hint},
        RefusalCase{"OptionOfPatchBeforeInspect", {"--dry-run", "inspect", "fw.bin"}, Framed, 2,
                    "quarzset: inspect: --dry-run is an option of patch\n" + Hint},
        RefusalCase{"FlagWithAValue", {"inspect", "fw.bin", "--json=yes"}, Framed, 2,
                    "quarzset: --json: takes no value\n" + Hint},
        RefusalCase{"OptionWithoutCommand", {"--json", "fw.bin"}, Framed, 2,
                    "quarzset: unknown command 'fw.bin'\n" + Hint},
        RefusalCase{"OnlyAnOption", {"--json"}, Framed, 2,
                    "quarzset: missing command (inspect or patch) for '--json'\n" + Hint},
        RefusalCase{"SecondOperandAfterTheEnd", {"patch", "fw.bin", "--crystal", "50000000", "--", "--json"}, Framed,
                    2, "quarzset: patch: extra operand '--json'\n" + Hint},
        RefusalCase{"NameEscaped", {"inspect", "fw.bin", "--x\n\x1b[2J"}, Framed, 2,
                    "quarzset: inspect: unknown option '--x\\n\\x1B[2J'\n" + Hint}),
    [](const testing::TestParamInfo<RefusalCase>& Info) { return std::string(Info.param.name); });

TEST(Inspect, OfAnImageWithoutABlockShowsWhatItHoldsAndRefuses)
{
    TempDir Dir;
    Dir.write("fw.bin", std::string(16, 'Z'));
    BinaryRun Short = Command(Dir, {"inspect", "fw.bin", "--json"});
    EXPECT_EQ(Short.status, 1);
    // The JSON is printed even though the image is refused: the size is known, while the offset is
    // null because 16 bytes have no room for a block.
    EXPECT_EQ(Member(Short.output, "size"), "16");
    EXPECT_EQ(Member(Short.output, "offset"), "null");
    EXPECT_EQ(Member(Short.output, "framed"), "false");
    EXPECT_EQ(Short.errors, "quarzset: 'fw.bin' is shorter than 36 bytes: it holds no block; the image is unchanged\n");
    // Long enough for a block but without the frame, so this run gets past the length and is
    // refused for the frame bytes, which the text output shows.
    Dir.write("fw.bin", Head + std::string(36, '\xA5'));
    BinaryRun Unframed = Command(Dir, {"inspect", "fw.bin"});
    EXPECT_EQ(Unframed.status, 1);
    EXPECT_NE(Unframed.output.find("Frame bytes:  A5 A5 .. A5 A5 (not the block frame 00 FF .. FF 00)\n"),
              std::string::npos)
        << Unframed.output;
    EXPECT_EQ(Unframed.errors,
              "quarzset: 'fw.bin' holds no block: its last 36 bytes do not carry the frame 00 FF .. FF 00; the image is unchanged\n");
}

// Any number of images, each read from the command line in turn: past the
// 256 that once were the most, options and "--" among them, the status the
// worst of them, and the output each image's own, in order.
TEST(Inspect, AnyNumberOfImagesOneAfterTheOther)
{
    TempDir Dir;
    Dir.write("fw.bin", Head + Block125M);
    Dir.write("short.bin", "short");
    // A name that begins with a dash can be given as it is only after "--"; before that it would
    // be read as an option.
    Dir.write("-dash.bin", Head + OldBlock);
    // Three images give each image's line (one object a line) and message.
    BinaryRun Three = Command(Dir, {"inspect", "--json", "fw.bin", "short.bin", "--", "-dash.bin"});
    // short.bin fails with 1 while its two neighbours succeed, and the status of the whole run is
    // the worst.
    ASSERT_EQ(Three.status, 1);
    // Each image gives one line of JSON, so the output is cut behind its first two line ends. The
    // three pieces, line ends included, are the bricks from which the longer outputs are put
    // together.
    const size_t FirstEnd = Three.output.find('\n') + 1;
    const size_t SecondEnd = Three.output.find('\n', FirstEnd) + 1;
    const std::string Whole = Three.output.substr(0, FirstEnd);
    const std::string Short = Three.output.substr(FirstEnd, SecondEnd - FirstEnd);
    const std::string Dashed = Three.output.substr(SecondEnd);
    ASSERT_EQ(Dashed.find("{\"image\": \"-dash.bin\""), 0u) << Dashed;
    for (int Count : {300, 1000}) {
        SCOPED_TRACE(Count);
        std::vector<std::string> Arguments = {"inspect"};
        std::string Output, Errors;
        for (int At = 0; At < Count; ++At) {
            // The option comes after half of the images, yet the expected output is JSON from the
            // first one on: options apply to the whole command line, wherever they stand.
            if (At == Count / 2)
                Arguments.push_back("--json");
            // Images 5, 102, 199 and 296 of the 300 are the short one, so failures fall between
            // good images, also beyond the 256th, and must not stop the run.
            const bool IsShort = At % 97 == 5;
            Arguments.push_back(IsShort ? "short.bin" : "fw.bin");
            Output += IsShort ? Short : Whole;
            // The only message of the three-image run is short.bin's, so it can be repeated once
            // for each time that file appears.
            Errors += IsShort ? Three.errors : "";
        }
        Arguments.push_back("--");
        Arguments.push_back("-dash.bin");
        Output += Dashed;
        BinaryRun Run = Command(Dir, Arguments);
        EXPECT_EQ(Run.status, 1);
        EXPECT_EQ(Run.errors, Errors);
        // Compares inside EXPECT_TRUE, so that a failure prints the two sizes and not the outputs
        // of up to a thousand images.
        EXPECT_TRUE(Run.output == Output) << Run.output.size() << " bytes, not " << Output.size();
    }
}

TEST(HelpAndVersion, GoToStandardOutput)
{
    TempDir Dir;
    for (const char* Help : {"--help", "-h"}) {
        BinaryRun Run = Command(Dir, {Help});
        EXPECT_EQ(Run.status, 0);
        EXPECT_EQ(Run.output.rfind("Usage: quarzset ", 0), 0u);
        for (const char* Named : {"inspect IMAGE... [--json]", "--crystal HZ", "--at SET --measured HZ", "--block HEX",
                                  "--dry-run", "--version"})
            EXPECT_NE(Run.output.find(Named), std::string::npos) << Named;
        EXPECT_EQ(Run.errors, "");
        // A problem report goes where the build was told, and nowhere else.
        const std::string Report = std::string("Report a problem: ") + QUARZSET_REPORT_ADDRESS + "\n";
        // Both macros used in this test are string literals supplied by the build. With an empty
        // address the help must not mention reports at all; otherwise the report line has to be
        // the very last one.
        if (std::string(QUARZSET_REPORT_ADDRESS).empty())
            EXPECT_EQ(Run.output.find("Report a problem"), std::string::npos);
        else
            EXPECT_EQ(Run.output.substr(Run.output.size() - Report.size()), Report);
    }
    BinaryRun Version = Command(Dir, {"--version"});
    EXPECT_EQ(Version.status, 0);
    EXPECT_EQ(Version.output, std::string("quarzset ") + QUARZSET_VERSION + "\n");
}

// Standard output goes to a device on which each write fails for lack of space. The image is good
// and inspect would succeed, so the status 2 comes from the lost output alone. Command has no
// parameter for this, so the options are filled in here.
TEST(Results, ThatCannotBeWrittenAreAFailure)
{
    TempDir Dir;
    Dir.write("fw.bin", Head + Block125M);
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = {"inspect", "fw.bin"};
    Options.outputKind = OutputKind::DevFull;
    BinaryRun Run = RunBinary(Options);
    EXPECT_EQ(Run.status, 2);
    EXPECT_EQ(Run.errors, "quarzset: cannot write the results to standard output (disk full, code 101); the image is unchanged\n");
}

} // namespace

// ---- Names that are not UTF-8 -----------------------------------------------

namespace {

// Every byte sequence of Text a valid UTF-8 one: no stray continuation, no
// overlong form, no surrogate.
bool IsUtf8(const std::string& Text)
{
    for (size_t At = 0; At < Text.size();) {
        uint8_t Lead = static_cast<uint8_t>(Text[At]);
        // Gives the length of the sequence from its first byte, or 0 for a byte that cannot start
        // one: 80 to BF are continuations, C0 and C1 could only begin overlong forms, and F5 and
        // above would pass U+10FFFF.
        size_t Count = Lead < 0x80 ? 1 : Lead >= 0xC2 && Lead <= 0xDF ? 2 : Lead >= 0xE0 && Lead <= 0xEF ? 3
                                                                      : Lead >= 0xF0 && Lead <= 0xF4 ? 4 : 0;
        // The length is checked before the following bytes are read, so a sequence cut off at the
        // end of the text is rejected and not read past its end.
        if (Count == 0 || At + Count > Text.size())
            return false;
        for (size_t Next = 1; Next < Count; ++Next)
            if ((static_cast<uint8_t>(Text[At + Next]) & 0xC0) != 0x80)
                return false;
        uint8_t Second = Count > 1 ? static_cast<uint8_t>(Text[At + 1]) : 0;
        // Four first bytes restrict the second further. E0 below A0 and F0 below 90 would be
        // overlong, ED above 9F a surrogate, and F4 above 8F beyond U+10FFFF. For example ED A0
        // 80, which would be U+D800, passes the checks above and is rejected here.
        if ((Lead == 0xE0 && Second < 0xA0) || (Lead == 0xED && Second > 0x9F) || (Lead == 0xF0 && Second < 0x90) ||
            (Lead == 0xF4 && Second > 0x8F))
            return false;
        At += Count;
    }
    return true;
}

} // namespace

// A name's bytes that are no UTF-8 become U+FFFD in the JSON, which stays
// valid UTF-8; the text shows them as \xHH; a control character never
// reaches the terminal as it is.
TEST(Names, JsonStaysUtf8AndTextEscapesWhatIsNot)
{
    struct NameCase {
        std::string name;
        std::string inText;
    };
    // In turn: bytes that occur nowhere in UTF-8, a lone continuation, an overlong slash, a
    // surrogate, and a valid two-byte letter followed by an escape character. In the last one the
    // letter has to stay as it is while the control character is escaped. The file system must
    // accept such bytes in names.
    const NameCase Names[] = {
        {"\xff\xfe.bin", "\\xFF\\xFE.bin"},
        {"\x80.bin", "\\x80.bin"},
        {"\xc0\xaf.bin", "\\xC0\\xAF.bin"},
        {"\xed\xa0\x80.bin", "\\xED\\xA0\\x80.bin"},
        {"caf\xc3\xa9\x1b[2J.bin", "caf\xc3\xa9\\x1B[2J.bin"},
    };
    for (const NameCase& Case : Names) {
        SCOPED_TRACE(Case.inText);
        TempDir Dir;
        Dir.write(Case.name, Head + Block125M);
        BinaryRun Json = Command(Dir, {"inspect", Case.name, "--json"});
        EXPECT_EQ(Json.status, 0) << Json.errors;
        EXPECT_TRUE(IsUtf8(Json.output));
        EXPECT_EQ(Json.output.find('\x1b'), std::string::npos);
        BinaryRun Text = Command(Dir, {"inspect", Case.name});
        EXPECT_NE(Text.output.find("Image:        " + Case.inText + "\n"), std::string::npos) << Text.output;
        // No file has this longer name, so the odd bytes now pass through the error message, which
        // has to stay on a single line and free of the raw escape character.
        BinaryRun Missing = Command(Dir, {"inspect", Case.name + "x"});
        EXPECT_EQ(Missing.status, 2);
        EXPECT_EQ(std::count(Missing.errors.begin(), Missing.errors.end(), '\n'), 1) << Missing.errors;
        EXPECT_EQ(Missing.errors.find('\x1b'), std::string::npos);
    }
}

namespace {

// A lone argument: a file's name (a regular file, a short one, a FIFO, which
// is refused at once as inspect refuses it, not waited for) is inspect of that
// file; a directory, a name of nothing, a command word or an option is what it
// was, whatever files of those names exist.
struct LoneCase {
    const char* name;
    std::string argument;
    bool isInspect;     // the run is that of "inspect ARGUMENT"
    std::string errors; // otherwise: its message (status 2, no output)
};

// GoogleTest finds this function through the namespace of LoneCase, so it has to stay in the same
// one. Without it a failing case would be described by the raw bytes of the struct.
void PrintTo(const LoneCase& Case, std::ostream* Out) { *Out << Case.name; }

class LoneArgument : public testing::TestWithParam<LoneCase> {};

TEST_P(LoneArgument, NamingAFileIsInspectOfItAndAnythingElseKeepsItsMeaning)
{
    const LoneCase& Case = GetParam();
    TempDir Dir;
    Dir.write("fw.bin", Head + Block125M);
    Dir.write("short.bin", "abc");
    // This file and the next are valid images whose names are a command word and an option. They
    // would be inspected if the program looked for a file first, so the cases ACommandWord and
    // AnOption show which meaning takes precedence.
    Dir.write("inspect", Head + Block125M);
    Dir.write("-x", Head + Block125M);
    // Nobody ever opens this FIFO for writing, so a program that opened it for reading in the
    // ordinary way would wait for ever and the test would hang.
    ASSERT_EQ(mkfifo(Dir.file("pipe").c_str(), 0666), 0);
    mkdir(Dir.file("firmware").c_str(), 0755);
    BinaryRun Alone = Command(Dir, {Case.argument});
    if (Case.isInspect) {
        // The expectation is not written out but taken from an explicit inspect of the same name,
        // so these cases keep holding when inspect's output changes.
        BinaryRun Inspect = Command(Dir, {"inspect", Case.argument});
        EXPECT_EQ(Alone.status, Inspect.status);
        EXPECT_EQ(Alone.output, Inspect.output);
        EXPECT_EQ(Alone.errors, Inspect.errors);
        // Two silent runs would also be equal; at least one of the two streams must carry
        // something.
        EXPECT_NE(Alone.output + Alone.errors, "");
    } else {
        EXPECT_EQ(Alone.status, 2);
        EXPECT_EQ(Alone.output, "");
        EXPECT_EQ(Alone.errors, Case.errors);
    }
    EXPECT_EQ(Dir.read("fw.bin"), Head + Block125M);
}

// A name that leads to no file is reported as an unknown command, not as an image that cannot be
// opened, which is what an explicit inspect of the same name says.
INSTANTIATE_TEST_SUITE_P(
    Dropped, LoneArgument,
    testing::Values(LoneCase{"AnImage", "fw.bin", true, ""},
                    LoneCase{"AnImageByItsPath", "./fw.bin", true, ""},
                    LoneCase{"AShortFile", "short.bin", true, ""},
                    LoneCase{"AFifo", "pipe", true, ""},
                    LoneCase{"ADirectory", "firmware", false, "quarzset: unknown command 'firmware'\n" + Hint},
                    LoneCase{"NoSuchFile", "nosuch.bin", false, "quarzset: unknown command 'nosuch.bin'\n" + Hint},
                    LoneCase{"NoSuchDirectory", "nodir/fw.bin", false,
                             "quarzset: unknown command 'nodir/fw.bin'\n" + Hint},
                    LoneCase{"ACommandWord", "inspect", false, "quarzset: inspect: missing image operand\n" + Hint},
                    LoneCase{"AnOption", "-x", false, "quarzset: unknown option '-x'\n" + Hint}),
    [](const testing::TestParamInfo<LoneCase>& Info) { return std::string(Info.param.name); });

} // namespace
