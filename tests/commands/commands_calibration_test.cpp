// Calibrations through the built binary, checked against this test's own
// arithmetic in exact fractions: a table of readings (one; several that
// agree; each with its own resolution; with the counter's timebase) whose
// crystal, uncertainty, each reading's crystal alone and whether they agree
// are worked out here from the block's bytes and the typed decimals, in both
// arithmetic modes; and the sets the tool refuses (readings that disagree,
// readings in kHz or MHz, pairs given crosswise), each with its message,
// status and the image unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/binary_harness.h"

namespace {

// ---- Exact fractions ----------------------------------------------------------

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 WideBits;

Wide Gcd(Wide A, Wide B)
{
    A = A < 0 ? -A : A;
    B = B < 0 ? -B : B;
    while (B != 0) {
        const Wide Rest = A % B;
        A = B;
        B = Rest;
    }
    return A == 0 ? 1 : A;
}

// A fraction in lowest terms, its denominator above 0; an operation that
// would not fit 127 bits fails the test that made it.
struct Fraction {
    Wide top = 0;
    Wide bottom = 1;
};

Wide Times(Wide A, Wide B)
{
    const Wide Largest = static_cast<Wide>(~static_cast<WideBits>(0) >> 1);
    const Wide MagnitudeA = A < 0 ? -A : A, MagnitudeB = B < 0 ? -B : B;
    EXPECT_TRUE(MagnitudeB == 0 || MagnitudeA <= Largest / MagnitudeB) << "a fraction beyond 127 bits";
    return A * B;
}

Fraction Reduced(Wide Top, Wide Bottom)
{
    if (Bottom < 0)
        Top = -Top, Bottom = -Bottom;
    const Wide Common = Gcd(Top, Bottom);
    return Fraction{Top / Common, Bottom / Common};
}
Fraction operator+(Fraction A, Fraction B)
{
    const Wide Common = Gcd(A.bottom, B.bottom);
    return Reduced(Times(A.top, B.bottom / Common) + Times(B.top, A.bottom / Common), Times(A.bottom, B.bottom / Common));
}
Fraction operator*(Fraction A, Fraction B)
{
    const Fraction Left = Reduced(A.top, B.bottom), Right = Reduced(B.top, A.bottom);
    return Reduced(Times(Left.top, Right.top), Times(Left.bottom, Right.bottom));
}
Fraction operator/(Fraction A, Fraction B) { return A * Reduced(B.bottom, B.top); }
Fraction Whole(Wide Value) { return Fraction{Value, 1}; }

Wide TenTo(int Power)
{
    Wide Value = 1;
    while (Power-- > 0)
        Value *= 10;
    return Value;
}

// A plain decimal as typed ("1000002.50", "-0.5", "12"), exactly.
Fraction Decimal(const std::string& Text)
{
    Wide Digits = 0;
    int Places = -1;
    for (char Each : Text) {
        if (Each == '.')
            Places = 0;
        else if (Each >= '0' && Each <= '9') {
            Digits = Digits * 10 + (Each - '0');
            Places += Places >= 0 ? 1 : 0;
        }
    }
    return Reduced(Text[0] == '-' ? -Digits : Digits, TenTo(Places < 0 ? 0 : Places));
}

// One unit of the last digit written.
Fraction LastDigit(const std::string& Text)
{
    const size_t Point = Text.find('.');
    return Reduced(1, TenTo(Point == std::string::npos ? 0 : static_cast<int>(Text.size() - Point - 1)));
}

// P / Q (Q above 0, P at least 0) in units of 10^-15, rounded down, by long
// division: every step fits 127 bits where the fraction itself does.
Wide Fixed(Wide P, Wide Q)
{
    Wide Value = P / Q, Rest = P % Q;
    for (int Place = 0; Place < 15; ++Place) {
        Rest = Times(Rest, 10);
        Value = Times(Value, 10) + Rest / Q;
        Rest %= Q;
    }
    return Value;
}

// Top / Bottom x Scale, the quotient of two fractions, in units of 10^-15.
Wide FixedQuotient(Fraction Top, Fraction Bottom, Wide Scale)
{
    return Fixed(Times(Times(Top.top, Bottom.bottom), Scale), Times(Top.bottom, Bottom.top));
}

// The tool's JSON number against Expected (units of 10^-15), within
// Relative of it.
void ExpectNear(const std::string& Shown, Wide Expected, double Relative, const std::string& What)
{
    const Fraction Read = Decimal(Shown);
    const Wide Off = Fixed(Read.top, Read.bottom) - Expected;
    const long double Error = static_cast<long double>(Off < 0 ? -Off : Off);
    EXPECT_LE(Error, static_cast<long double>(Expected) * Relative + 2)
        << What << ": " << Shown << " against " << static_cast<double>(static_cast<long double>(Expected) * 1e-15L);
}

const Wide PhaseSpan = Wide{1} << 32;

// ---- The block and the readings -----------------------------------------------------

// The bytes of a block written as hexadecimal digits.
std::string BlockOf(const char* Hex)
{
    std::string Bytes;
    for (const char* At = Hex; At[0] != '\0' && At[1] != '\0'; At += 2)
        Bytes.push_back(static_cast<char>(std::stoi(std::string(At, 2), nullptr, 16)));
    return Bytes;
}

// Made for 125 MHz, and the 50 MHz sample's.
const std::string Block125M = BlockOf("00FF147AE148020C49BA00346DC600053E2D0000863800000D6C0000015800000022FF00");
const std::string Block50M = BlockOf("00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00");
const std::string Head(28, '\x5A');

// The increment for Set: each decimal digit times its step's word (bytes 3
// on, big-endian, 10 MHz first).
Wide Increment(const std::string& Block, const std::string& Set)
{
    Wide Sum = 0;
    const std::string Digits = std::string(8 - Set.size(), '0') + Set;
    for (size_t Step = 0; Step < 8; ++Step) {
        uint32_t Word = 0;
        for (size_t Byte = 0; Byte < 4; ++Byte)
            Word = (Word << 8) | static_cast<uint8_t>(Block[2 + 4 * Step + Byte]);
        Sum += Wide{Digits[Step] - '0'} * Wide{static_cast<int32_t>(Word)};
    }
    return Sum;
}

struct Reading {
    std::string set;
    std::string measured;
    std::string resolution; // its own; "" none
};

struct Calibration {
    const char* name;
    std::string block;
    std::vector<Reading> readings;
    std::string resolution; // for all; "" none
    std::string timebase;   // ppm; "" none
};

std::vector<std::string> Arguments(const Calibration& Case)
{
    std::vector<std::string> Given{"patch", "fw.bin", "--dry-run", "--json", "--force"};
    if (!Case.resolution.empty())
        Given.insert(Given.end(), {"--resolution", Case.resolution});
    if (!Case.timebase.empty())
        Given.insert(Given.end(), {"--timebase", Case.timebase});
    for (const Reading& Each : Case.readings) {
        Given.insert(Given.end(), {"--at", Each.set, "--measured", Each.measured});
        if (!Each.resolution.empty())
            Given.insert(Given.end(), {"--resolution", Each.resolution});
    }
    return Given;
}

// The Nth value of Key in a JSON text (a number or a word, up to the next
// comma, bracket or brace).
std::string Value(const std::string& Json, const std::string& Key, size_t Nth = 0)
{
    const std::string Marked = "\"" + Key + "\": ";
    size_t At = std::string::npos, From = 0;
    for (size_t Each = 0; Each <= Nth; ++Each, From = At + 1)
        if ((At = Json.find(Marked, From)) == std::string::npos)
            return "";
    const size_t Start = At + Marked.size();
    return Json.substr(Start, Json.find_first_of(",]}", Start) - Start);
}

// The estimate worked out here: weighted least squares, weights 1 / r^2;
// the resolution part of the uncertainty, sum(|inc| r / 2 / r^2) over
// sum(inc^2 / r^2); the timebase part |crystal| x ppm / 10^6.
// Every figure in units of 10^-15 Hz.
struct Worked {
    Wide crystal;
    Wide resolutionPart;
    Wide timebasePart;
    std::vector<Wide> alone;
    std::vector<Wide> halfWidth;
    bool agree;
};

Worked Work(const Calibration& Case)
{
    Fraction Top, Bottom, Spread;
    Worked Done{};
    for (const Reading& Each : Case.readings) {
        const Fraction Inc = Whole(Increment(Case.block, Each.set)), Measured = Decimal(Each.measured);
        const Fraction R = !Each.resolution.empty() ? Decimal(Each.resolution)
                           : !Case.resolution.empty() ? Decimal(Case.resolution) : LastDigit(Each.measured);
        const Fraction Weight = Whole(1) / (R * R);
        Top = Top + Measured * Inc * Weight;
        Bottom = Bottom + Inc * Inc * Weight;
        Spread = Spread + Inc * R / Whole(2) * Weight;
        Done.alone.push_back(FixedQuotient(Measured, Inc, PhaseSpan));
        Done.halfWidth.push_back(FixedQuotient(R, Inc * Whole(2), PhaseSpan));
    }
    Done.crystal = FixedQuotient(Top, Bottom, PhaseSpan);
    Done.resolutionPart = FixedQuotient(Spread, Bottom, PhaseSpan);
    const Fraction Ppm = Case.timebase.empty() ? Fraction{} : Decimal(Case.timebase);
    Done.timebasePart = Times(Done.crystal, Ppm.top) / Times(Ppm.bottom, 1000000);
    // They agree when the highest lower end is at most the lowest upper end.
    Done.agree = true;
    for (size_t A = 0; A < Done.alone.size(); ++A)
        for (size_t B = 0; B < Done.alone.size(); ++B)
            Done.agree = Done.agree && Done.alone[A] - Done.halfWidth[A] <= Done.alone[B] + Done.halfWidth[B];
    return Done;
}

BinaryRun Calibrate(const TempDir& Dir, const std::vector<std::string>& Given, const char* Mode)
{
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = Given;
    Options.environment = {Mode};
    return RunBinary(Options);
}

TEST(CalibrationFigures, AreTheExactFractionsWithinTheArithmeticsRounding)
{
    const std::vector<Calibration> Cases = {
        {"one reading", Block125M, {{"10000000", "10000008", ""}}, "", ""},
        {"one reading of several digits", Block125M, {{"12345678", "12345600.5", ""}}, "", ""},
        {"two that agree, resolutions from their digits", Block125M,
         {{"10000000", "10000010", ""}, {"1000", "1000.01", ""}}, "", ""},
        {"three that agree", Block125M,
         {{"10000000", "10000012.6", ""}, {"99999999", "100000125.3", ""}, {"12345", "12345.0165", ""}}, "", ""},
        {"each its own resolution", Block125M, {{"10000000", "10000010", "2"}, {"1000000", "1000001.0", "0.5"}}, "", ""},
        {"one its own, the other the one for all", Block125M,
         {{"10000000", "10000010", "2"}, {"1000000", "1000001.0", ""}}, "0.25", ""},
        {"one reading and the timebase", Block125M, {{"10000000", "10000010", ""}}, "", "1"},
        {"two readings and the timebase", Block50M, {{"1000000", "1000002.50", "0.05"}, {"12345678", "12345708.9", ""}},
         "", "1"},
        {"readings that disagree, forced", Block50M,
         {{"10000000", "10000052.0", ""}, {"1000000", "1000002.50", ""}, {"12345678", "12345708.9", ""}}, "", ""},
    };
    for (const char* Mode : {"87=Y", "87=N"}) {
        for (const Calibration& Case : Cases) {
            SCOPED_TRACE(std::string(Case.name) + ", " + Mode);
            TempDir Dir;
            Dir.write("fw.bin", Head + Case.block);
            const BinaryRun Ran = Calibrate(Dir, Arguments(Case), Mode);
            ASSERT_EQ(Ran.status, 0) << Ran.errors;
            const Worked Expected = Work(Case);
            const std::string& Json = Ran.output;
            ExpectNear(Value(Json, "crystal"), Expected.crystal, 1e-18, "crystal");
            ExpectNear(Value(Json, "uncertainty_resolution_hz"), Expected.resolutionPart, 1e-17, "resolution part");
            ExpectNear(Value(Json, "uncertainty_hz"), Expected.resolutionPart + Expected.timebasePart, 1e-16,
                       "uncertainty");
            EXPECT_EQ(Value(Json, "uncertainty_timebase_hz") == "null", Case.timebase.empty());
            if (!Case.timebase.empty())
                ExpectNear(Value(Json, "uncertainty_timebase_hz"), Expected.timebasePart, 1e-17, "timebase part");
            const bool IsSeveral = Case.readings.size() > 1;
            EXPECT_EQ(Value(Json, "readings_agree"), !IsSeveral ? "null" : Expected.agree ? "true" : "false");
            EXPECT_EQ(Value(Json, "disagreement_forced"), IsSeveral && !Expected.agree ? "true" : "false");
            for (size_t At = 0; At < Case.readings.size(); ++At) {
                if (!IsSeveral) {
                    EXPECT_EQ(Value(Json, "alone_hz", At), "null");
                    continue;
                }
                ExpectNear(Value(Json, "alone_hz", At), Expected.alone[At], 1e-18, "alone");
                ExpectNear(Value(Json, "half_width_hz", At), Expected.halfWidth[At], 1e-17, "half width");
            }
            EXPECT_EQ(Dir.read("fw.bin"), Head + Case.block);
        }
    }
}

// The sets refused, each said as it is and nothing written: readings that
// disagree (status 1, the one the estimate misses most named), and readings
// plainly misplaced (status 2).
TEST(CalibrationRefusals, NameTheReadingAndWriteNothing)
{
    struct Refusal {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    };
    const std::string Usage = "\nTry 'quarzset --help'.\n";
    const std::vector<Refusal> Cases = {
        {"a reading 2.7 ppm from two that agree",
         {"--at", "10000000", "--measured", "10000052.0", "--at", "1000000", "--measured", "1000002.50", "--at", "12345678",
          "--measured", "12345708.9"},
         1,
         "quarzset: reading 1 (--at 10000000 --measured 10000052.0) disagrees with the others beyond their resolutions: "
         "alone it puts the crystal at 50000260.012 Hz, the others at 50000124.953, 50000125.199 Hz; measure again, or "
         "give --force to take the readings as they are; the image is unchanged\n"},
        {"the bad reading last",
         {"--at", "1000000", "--measured", "1000002.50", "--at", "12345678", "--measured", "12345708.9", "--at",
          "10000000", "--measured", "10000052.0"},
         1,
         "quarzset: reading 3 (--at 10000000 --measured 10000052.0) disagrees with the others beyond their resolutions: "
         "alone it puts the crystal at 50000260.012 Hz, the others at 50000124.953, 50000125.199 Hz; measure again, or "
         "give --force to take the readings as they are; the image is unchanged\n"},
        // Two readings equally far from their estimate: the first of equals.
        {"two readings 0.1 ppm apart, each resolving 0.005 ppm",
         {"--at", "10000000", "--measured", "10000025.0", "--at", "1000000", "--measured", "1000002.60"},
         1,
         "quarzset: reading 1 (--at 10000000 --measured 10000025.0) disagrees with the others beyond their resolutions: "
         "alone it puts the crystal at 50000125.012 Hz, the others at 50000129.953 Hz; measure again, or give --force "
         "to take the readings as they are; the image is unchanged\n"},
        {"a reading in kHz",
         {"--at", "1000000", "--measured", "1000.0025"},
         2,
         "quarzset: --measured: '1000.0025' is far from its setting --at 1000000; looks like kHz: 1000002.5 Hz?" + Usage},
        {"a reading in MHz",
         {"--at", "10000000", "--measured", "10.000025"},
         2,
         "quarzset: --measured: '10.000025' is far from its setting --at 10000000; looks like MHz: 10000025 Hz?" + Usage},
        {"pairs crosswise",
         {"--at", "10000000", "--at", "1000000", "--measured", "1000002.5", "--measured", "10000025"},
         2,
         "quarzset: --measured: '1000002.5' is far from its setting --at 10000000; it fits --at 1000000 (reading 2): are "
         "the pairs given crosswise? Give each --measured after its own --at" + Usage},
        {"a timebase beyond the limit",
         {"--at", "10000000", "--measured", "10000025", "--timebase", "1000.5"},
         2,
         "quarzset: --timebase: '1000.5' is not a timebase accuracy from 0 to 1000 ppm" + Usage},
        {"a timebase with a crystal",
         {"--crystal", "50000000", "--timebase", "1"},
         2,
         "quarzset: patch: --timebase is the counter's, for a calibration: give it with --at SET --measured HZ" + Usage},
        {"a reading's own resolution that is no number",
         {"--at", "10000000", "--measured", "10000025", "--resolution", "0,5"},
         2,
         "quarzset: --resolution: '0,5' is not a number: write the decimal point as a point, not a comma (0.5)" + Usage},
        {"two resolutions for one reading",
         {"--at", "10000000", "--resolution", "1", "--measured", "10000025", "--resolution", "2"},
         2, "quarzset: --resolution: given twice" + Usage},
    };
    for (const Refusal& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TempDir Dir;
        Dir.write("fw.bin", Head + Block50M);
        std::vector<std::string> Given{"patch", "fw.bin"};
        Given.insert(Given.end(), Case.arguments.begin(), Case.arguments.end());
        const BinaryRun Ran = Calibrate(Dir, Given, "87=Y");
        EXPECT_EQ(Ran.status, Case.status);
        EXPECT_EQ(Ran.errors, Case.errors);
        EXPECT_EQ(Ran.output, "");
        EXPECT_EQ(Dir.read("fw.bin"), Head + Block50M);
    }
}

// What the text says of a calibration: which image the readings are of and
// its crystal, what the uncertainty covers, each reading's fit, and on the
// calibrated copy a good reading changes no word.
TEST(CalibrationText, SaysWhatTheReadingsAreOfAndWhatTheUncertaintyCovers)
{
    TempDir Dir;
    Dir.write("fw.bin", Head + Block50M);
    const BinaryRun First = Calibrate(Dir, {"patch", "fw.bin", "--at", "1000000", "--measured", "1000002.50", "--resolution", "0.05",
                                      "--at", "12345678", "--measured", "12345708.9", "--timebase", "1", "--output", "cal.bin"},
                                "87=Y");
    ASSERT_EQ(First.status, 0) << First.errors;
    const std::string Expected =
        "Calibration:  set to 1000000 Hz, measured 1000002.50 Hz (resolution 0.05 Hz), increment 85899346\n"
        "              alone 50000124.953 Hz; off the estimate by -0.005 Hz, -0.191 times its uncertainty\n"
        "              set to 12345678 Hz, measured 12345708.9 Hz (resolution 0.1 Hz), increment 1060485664\n"
        "              alone 50000125.199 Hz; off the estimate by 0.002 Hz, 0.0310 times its uncertainty\n"
        "              readings of the generator running fw.bin as it is now, for 50000000.012 Hz\n"
        "Crystal:      50000125.192 Hz, uncertain by 50.229 Hz (1.00 ppm)\n"
        "              0.229 Hz from the counter's resolution plus 50.000 Hz from its timebase (1 ppm)\n";
    EXPECT_NE(First.output.find(Expected), std::string::npos) << First.output;
    // The copy flashed, the generator set to 10 MHz reads what the copy's
    // outputs promised: no word changes.
    const BinaryRun Again = Calibrate(Dir, {"patch", "cal.bin", "--dry-run", "--at", "10000000", "--measured", "10000000.00"}, "87=Y");
    ASSERT_EQ(Again.status, 0) << Again.errors;
    EXPECT_NE(Again.output.find("              readings of the generator running cal.bin as it is now"), std::string::npos);
    EXPECT_NE(Again.output.find("              from the counter's resolution only; its timebase is not counted "
                                "(--timebase PPM)\n"),
              std::string::npos);
    EXPECT_NE(Again.output.find("              no word changes: the generator is as close as its words allow\n"),
              std::string::npos)
        << Again.output;
    EXPECT_NE(Again.output.find("0 of 36 bytes change."), std::string::npos);
}

} // namespace
