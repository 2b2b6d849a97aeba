// The request reader: the grammar of each field, and a table of typed
// requests with the status and hint each field is read with and the first
// field not read, in the order the faces name it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/report.h"

namespace {

uint32_t LengthOf(const char* Text) { return static_cast<uint32_t>(std::strlen(Text)); }

const uint8_t* BytesOf(const char* Text) { return reinterpret_cast<const uint8_t*>(Text); }

bool SameValue(ExtendedReal A, ExtendedReal B) { return A.significand == B.significand && A.signExponent == B.signExponent; }

// ---- The grammars ------------------------------------------------------------------

TEST(NumberOperands, AreOneTokenOfTheGrammarWithBlanksAround)
{
    const std::string Long64 = std::string(55, '0') + "125000000";
    const std::string Long65 = "0" + Long64;
    const struct {
        const char* text;
        FieldStatus read;
    } Cases[] = {
        {"125000000", FieldStatus::Ok}, {" \t125000000 ", FieldStatus::Ok},   {"1.25E8", FieldStatus::Ok},
        {"125e$6", FieldStatus::Ok},    {"-.5", FieldStatus::Ok},             {Long64.c_str(), FieldStatus::Ok},
        {"", FieldStatus::Empty},       {"  \t ", FieldStatus::Empty},        {"abc", FieldStatus::Malformed},
        {"125 000 000", FieldStatus::Malformed}, {"125,000,000", FieldStatus::Malformed}, {"1e", FieldStatus::Malformed},
        {"1e4999", FieldStatus::Malformed}, {"2e4932", FieldStatus::Malformed}, {Long65.c_str(), FieldStatus::Malformed},
        {"-", FieldStatus::Malformed},  {"125000000Hz", FieldStatus::Malformed},
    };
    for (const auto& Each : Cases) {
        ExtendedReal Value{};
        EXPECT_EQ(ReadNumberOperand(BytesOf(Each.text), LengthOf(Each.text), Value), Each.read) << '"' << Each.text << '"';
    }
    ExtendedReal Value{};
    ASSERT_EQ(ReadNumberOperand(BytesOf(Long64.c_str()), LengthOf(Long64.c_str()), Value), FieldStatus::Ok);
    EXPECT_TRUE(SameValue(Value, ExtendedReal{0xEE6B280000000000, 0x4019}));
    ASSERT_EQ(ReadNumberOperand(BytesOf("125e$6"), 6, Value), FieldStatus::Ok);
    EXPECT_TRUE(SameValue(Value, ExtendedReal{0xEE6B280000000000, 0x4019}));
}

TEST(SetFrequencies, AreWholeNumbersFromTheLowestToTheHighest)
{
    const struct {
        const char* text;
        FieldStatus read;
        int32_t hz;
    } Cases[] = {
        {"1", FieldStatus::Ok, 1}, {" 99999999 ", FieldStatus::Ok, 99999999}, {"0010000000", FieldStatus::Ok, 10000000},
        {"", FieldStatus::Empty, 0}, {" ", FieldStatus::Empty, 0},
        {"1.5", FieldStatus::Malformed, 0}, {"-1", FieldStatus::Malformed, 0}, {"+1", FieldStatus::Malformed, 0},
        {"1e6", FieldStatus::Malformed, 0}, {"12 34", FieldStatus::Malformed, 0},
        {"0", FieldStatus::OutOfRange, 0}, {"100000000", FieldStatus::OutOfRange, 0},
        {"99999999999999999999", FieldStatus::OutOfRange, 0},
    };
    for (const auto& Each : Cases) {
        int32_t Hz = -1;
        EXPECT_EQ(ReadSetFrequency(BytesOf(Each.text), LengthOf(Each.text), Hz), Each.read) << Each.text;
        EXPECT_EQ(Hz, Each.hz) << Each.text;
    }
}

TEST(BlockHex, TakesSeventyTwoDigitsWithBlanksAnywhere)
{
    const char* Spaced = "00 FF 14 7a E1 48 02 0C 49 BA 00 34 6D C6 00 05 3E 2D 00 00 86 38 00 00 0D 6C 00 00 01 58 "
                         "00 00 00 22 FF 00";
    TuningBlock Block{};
    ASSERT_EQ(ReadBlockHex(BytesOf(Spaced), LengthOf(Spaced), Block), FieldStatus::Ok);
    EXPECT_TRUE(HasBlockFrame(Block));
    BlockWords Words;
    DecodeWords(Block, Words);
    EXPECT_EQ(Words[0], 343597384);
    EXPECT_EQ(Words[7], 34);
    std::string Digits = "00FF147AE148020C49BA00346DC600053E2D0000863800000D6C0000015800000022FF00";
    auto Hex = [&Block](const std::string& Text) {
        return ReadBlockHex(BytesOf(Text.c_str()), static_cast<uint32_t>(Text.size()), Block);
    };
    EXPECT_EQ(Hex(Digits), FieldStatus::Ok);
    EXPECT_EQ(Hex(""), FieldStatus::Empty);
    EXPECT_EQ(Hex(" \t"), FieldStatus::Empty);
    EXPECT_EQ(Hex(Digits.substr(1)), FieldStatus::Malformed);
    EXPECT_EQ(Hex(Digits + "0"), FieldStatus::Malformed);
    EXPECT_EQ(Hex(Digits.substr(0, 71) + "G"), FieldStatus::Malformed);
    EXPECT_EQ(Hex("0x" + Digits.substr(2)), FieldStatus::Malformed);
}

// ---- The reader ----------------------------------------------------------------------

// A request as typed; nullptr: a text not given.
struct Typing {
    PatchSource source;
    const char* crystal;
    std::vector<const char*> sets;
    std::vector<const char*> measured;
    const char* resolution;
    const char* block;
};

TypedText Typed(const char* Text) { return Text == nullptr ? TypedText{} : TypedText{BytesOf(Text), LengthOf(Text), false}; }

PatchRequest Reading(const Typing& Typed_)
{
    PatchTexts Texts{};
    Texts.source = Typed_.source;
    Texts.crystal = Typed(Typed_.crystal);
    Texts.block = Typed(Typed_.block);
    Texts.resolution = Typed(Typed_.resolution);
    Texts.setCount = static_cast<uint32_t>(Typed_.sets.size());
    Texts.measuredCount = static_cast<uint32_t>(Typed_.measured.size());
    for (size_t At = 0; At < Typed_.sets.size() && At < ReadingLimit; ++At)
        Texts.sets[At] = Typed(Typed_.sets[At]);
    for (size_t At = 0; At < Typed_.measured.size() && At < ReadingLimit; ++At)
        Texts.measured[At] = Typed(Typed_.measured[At]);
    PatchRequest Request;
    ReadPatchTexts(Texts, Request);
    return Request;
}

const char* const Block50MHz = "00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00";

struct ReaderCase {
    const char* name;
    Typing typed;
    RequestField field; // the first field not read
    uint8_t reading;
    FieldStatus status;
    FieldHint hint;
};

const auto Crystal = PatchSource::Crystal;
const auto Calibration = PatchSource::Calibration;
const auto Block = PatchSource::Block;
const std::vector<const char*> Seventeen(17, "1000000");

const ReaderCase ReaderCases[] = {
    // Everything read.
    {"a crystal", {Crystal, "125000000", {}, {}, nullptr, nullptr}, RequestField::None, 0, FieldStatus::Ok, FieldHint::None},
    {"a crystal and a blank resolution", {Crystal, "1.25E8", {}, {}, "  ", nullptr}, RequestField::None, 0, FieldStatus::Ok,
     FieldHint::None},
    {"a reading", {Calibration, nullptr, {"1000000"}, {"1000002.5"}, nullptr, nullptr}, RequestField::None, 0,
     FieldStatus::Ok, FieldHint::None},
    {"readings up to the limit", {Calibration, nullptr, std::vector<const char*>(16, "10"), std::vector<const char*>(16, "10.1"), "0.1", nullptr},
     RequestField::None, 0, FieldStatus::Ok, FieldHint::None},
    {"resolutions at the ends", {Calibration, nullptr, {"10"}, {"10.1"}, "1e30", nullptr}, RequestField::None, 0,
     FieldStatus::Ok, FieldHint::None},
    {"a block", {Block, nullptr, {}, {}, nullptr, Block50MHz}, RequestField::None, 0, FieldStatus::Ok, FieldHint::None},
    // The crystal.
    {"an empty crystal", {Crystal, "", {}, {}, nullptr, nullptr}, RequestField::Crystal, 0, FieldStatus::Empty, FieldHint::None},
    {"a blank crystal", {Crystal, " \t", {}, {}, nullptr, nullptr}, RequestField::Crystal, 0, FieldStatus::Empty, FieldHint::None},
    {"no crystal", {Crystal, nullptr, {}, {}, nullptr, nullptr}, RequestField::Crystal, 0, FieldStatus::Empty, FieldHint::None},
    {"a decimal comma", {Crystal, "125,5", {}, {}, nullptr, nullptr}, RequestField::Crystal, 0, FieldStatus::Malformed,
     FieldHint::DecimalComma},
    {"a unit", {Crystal, "125 MHz", {}, {}, nullptr, nullptr}, RequestField::Crystal, 0, FieldStatus::Malformed, FieldHint::Unit},
    {"no number", {Crystal, "12abc", {}, {}, nullptr, nullptr}, RequestField::Crystal, 0, FieldStatus::Malformed, FieldHint::None},
    {"digits in groups", {Crystal, "125 000 000", {}, {}, nullptr, nullptr}, RequestField::Crystal, 0,
     FieldStatus::Malformed, FieldHint::Separators},
    {"a crystal in megahertz", {Crystal, "125.000001", {}, {}, nullptr, nullptr}, RequestField::None, 0, FieldStatus::Ok,
     FieldHint::None},
    {"a resolution with a crystal", {Crystal, "125000000", {}, {}, "garbage", nullptr}, RequestField::Resolution, 0,
     FieldStatus::Unused, FieldHint::None},
    {"a resolution with a block", {Block, nullptr, {}, {}, "0.1", Block50MHz}, RequestField::Resolution, 0,
     FieldStatus::Unused, FieldHint::None},
    // The readings.
    {"too many readings", {Calibration, nullptr, Seventeen, Seventeen, nullptr, nullptr}, RequestField::Readings, 0,
     FieldStatus::TooMany, FieldHint::None},
    {"too many measured values", {Calibration, nullptr, {"1"}, Seventeen, nullptr, nullptr}, RequestField::Readings, 0,
     FieldStatus::TooMany, FieldHint::None},
    {"unpaired readings", {Calibration, nullptr, {"1", "2"}, {"1"}, nullptr, nullptr}, RequestField::Readings, 0,
     FieldStatus::Unpaired, FieldHint::None},
    {"a set frequency of 0", {Calibration, nullptr, {"0"}, {"1"}, nullptr, nullptr}, RequestField::Set, 0,
     FieldStatus::OutOfRange, FieldHint::None},
    {"a set frequency too high", {Calibration, nullptr, {"100000000"}, {"1"}, nullptr, nullptr}, RequestField::Set, 0,
     FieldStatus::OutOfRange, FieldHint::None},
    {"a set frequency not whole", {Calibration, nullptr, {"1.5"}, {"1"}, nullptr, nullptr}, RequestField::Set, 0,
     FieldStatus::Malformed, FieldHint::None},
    {"an empty set frequency", {Calibration, nullptr, {""}, {"1"}, nullptr, nullptr}, RequestField::Set, 0,
     FieldStatus::Empty, FieldHint::None},
    {"a negative reading", {Calibration, nullptr, {"1000000"}, {"-1000002"}, nullptr, nullptr}, RequestField::Measured, 0,
     FieldStatus::NotPositive, FieldHint::None},
    {"a reading of 0", {Calibration, nullptr, {"1000000"}, {"0"}, nullptr, nullptr}, RequestField::Measured, 0,
     FieldStatus::NotPositive, FieldHint::None},
    {"a reading with a comma", {Calibration, nullptr, {"1000000"}, {"1000002,5"}, nullptr, nullptr}, RequestField::Measured,
     0, FieldStatus::Malformed, FieldHint::DecimalComma},
    {"a reading whose last digit is beyond the resolutions", {Calibration, nullptr, {"1000000"}, {"1e40"}, nullptr, nullptr},
     RequestField::ReadingResolution, 0, FieldStatus::NoLastDigit, FieldHint::None},
    {"the first problem is the first reading's", {Calibration, nullptr, {"1000000", "x"}, {"", "1"}, nullptr, nullptr},
     RequestField::Measured, 0, FieldStatus::Empty, FieldHint::None},
    {"the second reading's", {Calibration, nullptr, {"1000000", "x"}, {"1", "1"}, nullptr, nullptr}, RequestField::Set, 1,
     FieldStatus::Malformed, FieldHint::None},
    // The resolution for all.
    {"a malformed resolution", {Calibration, nullptr, {"10"}, {"10.1"}, "garbage", nullptr}, RequestField::Resolution, 0,
     FieldStatus::Malformed, FieldHint::None},
    {"a resolution with a unit", {Calibration, nullptr, {"10"}, {"10.1"}, "1Hz", nullptr}, RequestField::Resolution, 0,
     FieldStatus::Malformed, FieldHint::Unit},
    {"a resolution of 0", {Calibration, nullptr, {"10"}, {"10.1"}, "0", nullptr}, RequestField::Resolution, 0,
     FieldStatus::NotPositive, FieldHint::None},
    {"a negative resolution", {Calibration, nullptr, {"10"}, {"10.1"}, "-1", nullptr}, RequestField::Resolution, 0,
     FieldStatus::NotPositive, FieldHint::None},
    {"a resolution below the finest", {Calibration, nullptr, {"10"}, {"10.1"}, "1e-4950", nullptr}, RequestField::Resolution,
     0, FieldStatus::OutOfRange, FieldHint::None},
    {"a resolution just below the finest", {Calibration, nullptr, {"10"}, {"10.1"}, "0.99e-30", nullptr},
     RequestField::Resolution, 0, FieldStatus::OutOfRange, FieldHint::None},
    {"a resolution above the coarsest", {Calibration, nullptr, {"10"}, {"10.1"}, "1e4932", nullptr}, RequestField::Resolution,
     0, FieldStatus::OutOfRange, FieldHint::None},
    {"the resolution before the readings", {Calibration, nullptr, {"0"}, {"10.1"}, "0", nullptr}, RequestField::Resolution,
     0, FieldStatus::NotPositive, FieldHint::None},
    // The block.
    {"an empty block", {Block, nullptr, {}, {}, nullptr, ""}, RequestField::Block, 0, FieldStatus::Empty, FieldHint::None},
    {"a short block", {Block, nullptr, {}, {}, nullptr, "00FF"}, RequestField::Block, 0, FieldStatus::Malformed,
     FieldHint::None},
};

TEST(RequestReader, NamesTheFirstFieldNotReadWithItsStatusAndHint)
{
    for (const ReaderCase& Case : ReaderCases) {
        const PatchRequest Request = Reading(Case.typed);
        EXPECT_EQ(Request.problem.field, Case.field) << Case.name;
        EXPECT_EQ(Request.problem.reading, Case.reading) << Case.name;
        EXPECT_EQ(Request.problem.read.status, Case.status) << Case.name;
        EXPECT_EQ(Request.problem.read.hint, Case.hint) << Case.name;
    }
}

// Every field is read, not only up to the first problem: a face shows each.
TEST(RequestReader, ReadsEveryFieldOfEveryReading)
{
    const PatchRequest Request = Reading({Calibration, nullptr, {"", "1.5", "10"}, {"1,5", "-2", "10.25"}, "", nullptr});
    ASSERT_EQ(Request.measurementCount, 3);
    EXPECT_EQ(Request.readingFields[0].set.status, FieldStatus::Empty);
    EXPECT_EQ(Request.readingFields[0].measured.status, FieldStatus::Malformed);
    EXPECT_EQ(Request.readingFields[0].measured.hint, FieldHint::DecimalComma);
    EXPECT_EQ(Request.readingFields[1].set.status, FieldStatus::Malformed);
    EXPECT_EQ(Request.readingFields[1].measured.status, FieldStatus::NotPositive);
    EXPECT_EQ(Request.readingFields[2].set.status, FieldStatus::Ok);
    EXPECT_EQ(Request.readingFields[2].measured.status, FieldStatus::Ok);
    EXPECT_EQ(Request.readingFields[2].resolution.status, FieldStatus::Ok);
    EXPECT_EQ(Request.resolutionField.status, FieldStatus::Ok);
    EXPECT_EQ(Request.problem.field, RequestField::Set);
}

// A reading's resolution: the one for all when given, else its last digit's.
TEST(RequestReader, TakesEachReadingsResolutionFromTheOneForAllOrItsLastDigit)
{
    const PatchRequest Digits = Reading({Calibration, nullptr, {"1000000", "10"}, {"1000002.5", "1.0000025e1"}, nullptr, nullptr});
    ASSERT_EQ(Digits.problem.field, RequestField::None);
    EXPECT_EQ(Digits.measurements[0].setHz, 1000000);
    EXPECT_TRUE(Digits.measurements[0].isResolutionFromDigit);
    EXPECT_EQ(Digits.measurements[0].resolutionPower, -1);
    EXPECT_EQ(Digits.measurements[1].resolutionPower, -6);
    ExtendedReal Tenth{};
    ASSERT_EQ(ReadNumberOperand(BytesOf("0.1"), 3, Tenth), FieldStatus::Ok);
    EXPECT_TRUE(SameValue(Digits.measurements[0].resolution, Tenth));

    const PatchRequest Given = Reading({Calibration, nullptr, {"1000000"}, {"1000002.5"}, " 0.01 ", nullptr});
    ASSERT_EQ(Given.problem.field, RequestField::None);
    EXPECT_FALSE(Given.measurements[0].isResolutionFromDigit);
    ExtendedReal Hundredth{};
    ASSERT_EQ(ReadNumberOperand(BytesOf("0.01"), 4, Hundredth), FieldStatus::Ok);
    EXPECT_TRUE(SameValue(Given.measurements[0].resolution, Hundredth));
}

// A text the face could not hold whole is malformed, whatever part it holds.
TEST(RequestReader, TakesATextCutByTheFaceAsMalformed)
{
    PatchTexts Texts{};
    Texts.source = PatchSource::Crystal;
    Texts.crystal = TypedText{BytesOf("   "), 3, true};
    PatchRequest Request;
    ReadPatchTexts(Texts, Request);
    EXPECT_EQ(Request.problem.field, RequestField::Crystal);
    EXPECT_EQ(Request.problem.read.status, FieldStatus::Malformed);
}

// ---- What a malformed number probably meant ------------------------------------------

// Each text with the hint it gets and the numbers the hint suggests (empty:
// none); a following word is a unit given apart.
TEST(NumberHints, NameTheNumberMeant)
{
    const struct {
        const char* text;
        const char* following;
        FieldHint hint;
        const char* suggested;
        const char* alternative;
    } Cases[] = {
        // A decimal comma, with or without an exponent.
        {"125,5", nullptr, FieldHint::DecimalComma, "125.5", ""},
        {"1,25E8", nullptr, FieldHint::DecimalComma, "1.25E8", ""},
        {" -0,5 ", nullptr, FieldHint::DecimalComma, "-0.5", ""},
        {"125,000", nullptr, FieldHint::DecimalComma, "125.000", ""},
        // Digits in groups: blanks, points, commas, apostrophes, no-break
        // and thin spaces; a last separator of another kind before the decimals.
        {"125 000 000", nullptr, FieldHint::Separators, "125000000", ""},
        {"125.000.000", nullptr, FieldHint::Separators, "125000000", ""},
        {"125,000,000", nullptr, FieldHint::Separators, "125000000", ""},
        {"125'000'000", nullptr, FieldHint::Separators, "125000000", ""},
        {"125_000_000", nullptr, FieldHint::Separators, "125000000", ""},
        {"125\xC2\xA0" "000\xC2\xA0" "000", nullptr, FieldHint::Separators, "125000000", ""},
        {"125\xE2\x80\xAF" "000", nullptr, FieldHint::Separators, "125000", ""},
        {"1 000 000,5", nullptr, FieldHint::Separators, "1000000.5", ""},
        {"1.000.000,25", nullptr, FieldHint::Separators, "1000000.25", ""},
        {"1,000,000.5", nullptr, FieldHint::Separators, "1000000.5", ""},
        {"12 500e3", nullptr, FieldHint::Separators, "12500e3", ""},
        // Groups that are not of three, mixed separators: nothing to say.
        {"12 34", nullptr, FieldHint::None, "", ""},
        {"1 2345", nullptr, FieldHint::None, "", ""},
        {"1.000,000.5", nullptr, FieldHint::None, "", ""},
        {"1,2,3", nullptr, FieldHint::None, "", ""},
        {"125 000 00", nullptr, FieldHint::None, "", ""},
        // A unit after the number, the number mended too.
        {"125 MHz", nullptr, FieldHint::Unit, "125000000", "125e6"},
        {"125MHz", nullptr, FieldHint::Unit, "125000000", "125e6"},
        {"125.5 mhz", nullptr, FieldHint::Unit, "125500000", "125.5e6"},
        {"1.25E2 MHz", nullptr, FieldHint::Unit, "125000000", "1.25e8"},
        {"32.768 kHz", nullptr, FieldHint::Unit, "32768", "32.768e3"},
        {"8.5 GHz", nullptr, FieldHint::Unit, "8500000000", "8.5e9"},
        {"125000000 Hz", nullptr, FieldHint::Unit, "125000000", ""},
        {"125 000 000 Hz", nullptr, FieldHint::Unit, "125000000", ""},
        {"125,5 MHz", nullptr, FieldHint::Unit, "125500000", "125.5e6"},
        {"0.001 kHz", nullptr, FieldHint::Unit, "1", "0.001e3"},
        {"1e-6 MHz", nullptr, FieldHint::Unit, "1", "1e0"},
        {"MHz", nullptr, FieldHint::None, "", ""},
        {"125 MHzz", nullptr, FieldHint::None, "", ""},
        {"12abc", nullptr, FieldHint::None, "", ""},
        {"1e", nullptr, FieldHint::None, "", ""},
        // A unit given apart: kilo-, mega- and gigahertz only.
        {"125", "MHz", FieldHint::Unit, "125000000", "125e6"},
        {"125.5", "mhz", FieldHint::Unit, "125500000", "125.5e6"},
        {"12e$2", "kHz", FieldHint::Unit, "1200000", "12e5"},
        {"125000e$FFFFFFFD", "MHz", FieldHint::Unit, "125000000", "125000e3"},
        {"0.000125", "GHz", FieldHint::Unit, "125000", "0.000125e9"},
        {"125", "Hz", FieldHint::None, "", ""},
        {"125", "fw.bin", FieldHint::None, "", ""},
        {"12abc", "MHz", FieldHint::None, "", ""},
    };
    for (const auto& Each : Cases) {
        const TypedText Text = Typed(Each.text);
        const TypedText Following = Typed(Each.following);
        const FieldHint Hint = Each.following != nullptr ? HintForUnitApart(Text, Following)
                                                         : HintForMalformed(Text.bytes, Text.length);
        EXPECT_EQ(Hint, Each.hint) << '"' << Each.text << '"';
        HintTexts Texts;
        HintSuggestions(Text, Following, Hint, Texts);
        EXPECT_STREQ(Texts.suggested, Each.suggested) << '"' << Each.text << '"';
        EXPECT_STREQ(Texts.alternative, Each.alternative) << '"' << Each.text << '"';
    }
}

// A crystal that reads but lies below the usable ones, and would be usable in
// megahertz, is typed in MHz; the hint names the hertz meant.
TEST(NumberHints, NameACrystalTypedInMegahertz)
{
    const struct {
        const char* text;
        FieldHint hint;
        const char* suggested;
    } Cases[] = {
        {"125.000001", FieldHint::Megahertz, "125000001"},
        {"125", FieldHint::Megahertz, "125000000"},
        {"20.0000047", FieldHint::Megahertz, "20000004.7"},
        {"8589.934591", FieldHint::Megahertz, "8589934591"},
        {"1.25e2", FieldHint::Megahertz, "125000000"},
        {"20", FieldHint::None, ""},          // 20 MHz gives no block either
        {"8590", FieldHint::None, ""},        // beyond the usable crystals
        {"0.5", FieldHint::None, ""},
        {"0", FieldHint::None, ""},
        {"-125", FieldHint::None, ""},
        {"125000000", FieldHint::None, ""},   // usable as it is
        {"1e30", FieldHint::None, ""},
    };
    for (const auto& Each : Cases) {
        const PatchRequest Request = Reading({PatchSource::Crystal, Each.text, {}, {}, nullptr, nullptr});
        EXPECT_EQ(Request.problem.field, RequestField::None) << Each.text;
        EXPECT_EQ(Request.crystalField.hint, Each.hint) << Each.text;
        HintTexts Texts;
        HintSuggestions(Typed(Each.text), TypedText{}, Request.crystalField.hint, Texts);
        EXPECT_STREQ(Texts.suggested, Each.suggested) << Each.text;
        EXPECT_STREQ(Texts.alternative, "") << Each.text;
    }
}

} // namespace

// Readings held to their settings, once every field is read: the first one
// typed in kHz or MHz, or readings that each fit another's setting (how they
// pair), within 5 % and no further.
TEST(RequestReader, HoldsReadingsToTheirSettings)
{
    struct PlaceCase {
        const char* name;
        std::vector<const char*> sets;
        std::vector<const char*> measured;
        uint8_t reading; // of the problem
        FieldHint hint;  // None: no problem
        std::vector<uint8_t> pairing;
    };
    const PlaceCase Cases[] = {
        {"in kHz, 5 % off", {"1000000"}, {"1050"}, 0, FieldHint::Kilohertz, {0}},
        {"in kHz, beyond 5 %: left to the plan", {"1000000"}, {"1051"}, 0, FieldHint::None, {0}},
        {"its own setting, just within 5 %", {"1000000"}, {"1049999"}, 0, FieldHint::None, {0}},
        {"in MHz", {"10000000"}, {"10.000025"}, 0, FieldHint::Megahertz, {0}},
        {"the second in kHz", {"10000000", "1000000"}, {"10000025", "1000.0025"}, 1, FieldHint::Kilohertz, {0, 1}},
        {"two crosswise", {"10000000", "1000000"}, {"1000002.5", "10000025"}, 0, FieldHint::Crosswise, {1, 0}},
        {"three in a ring", {"10000000", "1000000", "100000"}, {"1000001", "100000.1", "10000010"}, 0, FieldHint::Crosswise,
         {1, 2, 0}},
        {"one fits its own, two crosswise", {"12345", "10000000", "1000000"}, {"12345.1", "1000002.5", "10000025"}, 1,
         FieldHint::Crosswise, {0, 2, 1}},
        {"one that fits no setting left: not a matter of order", {"10000000", "1000000"}, {"1000001", "5000000"}, 0,
         FieldHint::None, {0, 1}},
        {"the same setting twice", {"1000000", "1000000"}, {"1000001", "1000002"}, 0, FieldHint::None, {0, 1}},
    };
    for (const PlaceCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        const PatchRequest Request = Reading({Calibration, nullptr, Case.sets, Case.measured, nullptr, nullptr});
        if (Case.hint == FieldHint::None) {
            EXPECT_EQ(Request.problem.field, RequestField::None);
        } else {
            EXPECT_EQ(Request.problem.field, RequestField::Measured);
            EXPECT_EQ(Request.problem.reading, Case.reading);
            EXPECT_EQ(Request.problem.read.status, FieldStatus::Misplaced);
            EXPECT_EQ(Request.problem.read.hint, Case.hint);
            EXPECT_EQ(Request.readingFields[Case.reading].measured.status, FieldStatus::Misplaced);
        }
        for (size_t At = 0; At < Case.pairing.size(); ++At)
            EXPECT_EQ(Request.fitsSetOf[At], Case.pairing[At]) << At;
    }
}

// The counter's timebase, from 0 to the limit in ppm, and a reading's own
// resolution before the one for all.
TEST(RequestReader, ReadsTheTimebaseAndEachReadingsOwnResolution)
{
    auto Read = [](PatchSource Source, const char* Timebase, const char* Own) {
        PatchTexts Texts{};
        Texts.source = Source;
        Texts.crystal = Typed("50000000");
        Texts.setCount = Texts.measuredCount = 1;
        Texts.sets[0] = Typed("10000000");
        Texts.measured[0] = Typed("10000025");
        Texts.resolution = Typed("1");
        Texts.resolutions[0] = Typed(Own);
        Texts.timebase = Typed(Timebase);
        PatchRequest Request;
        ReadPatchTexts(Texts, Request);
        return Request;
    };
    for (const char* Fine : {"0", "1", "1000", " 0.25 ", "-0"}) {
        const PatchRequest Request = Read(Calibration, Fine, nullptr);
        EXPECT_EQ(Request.problem.field, RequestField::None) << Fine;
        EXPECT_TRUE(Request.hasTimebase) << Fine;
    }
    EXPECT_FALSE(Read(Calibration, "  ", nullptr).hasTimebase);
    for (const char* Refused : {"1000.5", "-1", "1e4000"})
        EXPECT_EQ(Read(Calibration, Refused, nullptr).problem.read.status, FieldStatus::OutOfRange) << Refused;
    EXPECT_EQ(Read(Calibration, "x", nullptr).problem.field, RequestField::Timebase);
    EXPECT_EQ(Read(Crystal, "1", nullptr).problem.read.status, FieldStatus::Unused);

    const PatchRequest Own = Read(Calibration, nullptr, "0.5");
    ASSERT_EQ(Own.problem.field, RequestField::None);
    ExtendedReal Half{};
    ASSERT_EQ(ReadNumberOperand(BytesOf("0.5"), 3, Half), FieldStatus::Ok);
    EXPECT_TRUE(SameValue(Own.measurements[0].resolution, Half));
    const PatchRequest Bad = Read(Calibration, nullptr, "0,5");
    EXPECT_EQ(Bad.problem.field, RequestField::ReadingResolution);
    EXPECT_EQ(Bad.problem.read.hint, FieldHint::DecimalComma);
}
