// ConsoleIn over the scripted platform, in the tool's two statements:
// ReadNumber + SkipLine, then ReadText(255) + SkipLine, then one more
// ReadText to show where the stream was left. Exact values and texts, the
// codes left in PendingIoError, and the reads each case makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"
#include "runtime/text_stream.h"
#include "support/scripted_platform.h"

namespace {

using namespace std::string_literals;

// What the two statements left, as the child reports it.
struct Answers {
    FailureCode codeAfterNumber;
    FailureCode codeAfterText;
    uint16_t signExponent;
    uint64_t significand;
    Text name;
    Text following;
};

struct Read {
    Answers answers{};
    uint32_t readCount = 0;
    bool isComplete = false;
};

Read RunStatements(const Script& Setup, const std::function<void()>& Prepare = [] {})
{
    Outcome Run = RunScripted(Setup, [&] {
        StartRuntime();
        StartArithmetic();
        Prepare();
        Answers Out{};
        ExtendedReal Number = ReadNumber(ConsoleIn);
        SkipLine(ConsoleIn);
        Out.codeAfterNumber = PendingIoError;
        Out.signExponent = Number.signExponent;
        Out.significand = Number.significand;
        ReadText(ConsoleIn, Out.name, 255);
        SkipLine(ConsoleIn);
        Out.codeAfterText = PendingIoError;
        ReadText(ConsoleIn, Out.following, 255);
        uint32_t Done = 0;
        Os.write(1, reinterpret_cast<const uint8_t*>(&Out), sizeof Out, Done);
        Os.exit(0);
    });
    Read Result;
    Result.readCount = static_cast<uint32_t>(
        std::count_if(Run.requests.begin(), Run.requests.end(), [](const std::string& Line) { return Line.rfind("read 0 ", 0) == 0; }));
    EXPECT_EQ(Run.status, 0);
    if (Run.status == 0 && Run.output.size() == sizeof(Answers)) {
        std::memcpy(&Result.answers, Run.output.data(), sizeof(Answers));
        Result.isComplete = true;
    }
    return Result;
}

std::string AsString(const Text& Value) { return std::string(reinterpret_cast<const char*>(Value.bytes), Value.length); }

struct Row {
    std::string input;
    std::vector<uint32_t> chunks; // bytes per read; empty: 128 a read
    uint16_t signExponent;
    uint64_t significand;
    FailureCode code; // after the number statement; the text statement is run regardless
    std::string name;
    std::string following;
};

constexpr uint16_t Exp125M = 0x4019;
constexpr uint64_t Sig125M = 0xEE6B280000000000;

void ExpectRows(const std::vector<Row>& Rows)
{
    for (const Row& Want : Rows) {
        SCOPED_TRACE("input \"" + Want.input + "\"");
        Script Setup;
        Setup.input = Want.input;
        Setup.inputChunks = Want.chunks;
        Read Got = RunStatements(Setup);
        ASSERT_TRUE(Got.isComplete);
        EXPECT_EQ(Got.answers.codeAfterNumber, Want.code);
        EXPECT_EQ(Got.answers.signExponent, Want.signExponent) << std::hex << Got.answers.signExponent;
        EXPECT_EQ(Got.answers.significand, Want.significand) << std::hex << Got.answers.significand;
        EXPECT_EQ(AsString(Got.answers.name), Want.name);
        EXPECT_EQ(AsString(Got.answers.following), Want.following);
    }
}

TEST(ConsoleIn, LineEnds)
{
    ExpectRows({
        // CR LF, and CR alone
        {"125000000\r\nGENZFR.BIN\r\nnext\r\n", {}, Exp125M, Sig125M, 0, "GENZFR.BIN", "next"},
        {"125000000\rGENZFR.BIN\rnext\r", {}, Exp125M, Sig125M, 0, "GENZFR.BIN", "next"},
        // LF alone is no line end: SkipLine runs to end of input
        {"125000000\nGENZFR.BIN\n", {}, Exp125M, Sig125M, 0, "", ""},
        // LF where a line is expected belongs to the text
        {"125000000\r\n\nGENZFR.BIN\r\n", {}, Exp125M, Sig125M, 0, "\nGENZFR.BIN", ""},
        // CR CR LF: SkipLine takes the first CR only, ReadText meets the second
        {"125000000\r\r\nGENZFR.BIN\r\n", {}, Exp125M, Sig125M, 0, "", "GENZFR.BIN"},
        // no final line end: the token and the text end at end of input
        {"125000000", {}, Exp125M, Sig125M, 0, "", ""},
        {"125000000\r\nGENZFR.BIN", {}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        // the end mark: never taken, every later operation stops before it
        {"\x1A"s, {}, 0, 0, 0, "", ""},
        {"  \r\n\x1A" "125000000\r\n"s, {}, 0, 0, 0, "", ""},
        {"125000000\x1A\r\nGENZFR.BIN\r\n"s, {}, Exp125M, Sig125M, 0, "", ""},
        {"125000000\r\nGEN\x1AZFR.BIN\r\n"s, {}, Exp125M, Sig125M, 0, "GEN", ""},
        {"", {}, 0, 0, 0, "", ""},
    });
}

TEST(ConsoleIn, BlanksBeforeAndAfterTheNumber)
{
    ExpectRows({
        // blanks, TABs, control bytes and whole empty lines are skipped
        {" \t 125000000\r\nGENZFR.BIN\r\n", {}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        {"\r\n\r\n\n\x01\x1F 125000000\r\nGENZFR.BIN\r\n"s, {}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        {"\0\0" "125000000\r\nGENZFR.BIN\r\n"s, {}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        // a blank ends the token; SkipLine discards the rest of the line
        {"125000000 Hz\r\nGENZFR.BIN\r\n", {}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        {"125 000 000\r\nGENZFR.BIN\r\n", {}, 0x4005, 0xFA00000000000000, 0, "GENZFR.BIN", ""},
        {"125000000\tx\r\nGENZFR.BIN\r\n", {}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        // only blanks before end of input
        {" \t\r\n\r\n", {}, 0, 0, 0, "", ""},
    });
}

TEST(ConsoleIn, TokensOfAtMostSixtyFourBytes)
{
    const std::string Zeros63(63, '0');
    ExpectRows({
        // 64 bytes: converted whole
        {"1" + Zeros63 + "\r\nGENZFR.BIN\r\n", {}, 0x40D0, 0x9B934C3B330C8578, 0, "GENZFR.BIN", ""},
        // 70 digits: cut after 64 (about 10^63); SkipLine takes the other six
        {"1" + Zeros63 + "000000\r\nGENZFR.BIN\r\n", {}, 0x40D0, 0x9B934C3B330C8578, 0, "GENZFR.BIN", ""},
        // the 65th byte would not fit the grammar, but stays unread
        {"1" + Zeros63 + "x\r\nGENZFR.BIN\r\n", {}, 0x40D0, 0x9B934C3B330C8578, 0, "GENZFR.BIN", ""},
        // a malformed token within the 64 bytes
        {Zeros63 + "x\r\nGENZFR.BIN\r\n", {}, 0, 0, 106, "", ""},
    });
}

TEST(ConsoleIn, MalformedNumbersFailWithZero)
{
    // The code stays, so the text statement reads and takes nothing.
    std::vector<Row> Rows;
    for (const char* Token : {"125,000,000", "1,5", "0x10", "+", "-", "e5", "--5", "+-5", "1e", "1e+", "1e5x", "1.2.3",
                              "1e$", "1e4999", "1e-4999", "1e$100000000"})
        Rows.push_back({std::string(Token) + "\r\nGENZFR.BIN\r\n", {}, 0, 0, 106, "", ""});
    ExpectRows(Rows);
}

TEST(ConsoleIn, OverflowingNumbersFailWithZero)
{
    ExpectRows({
        {"2e4932\r\nGENZFR.BIN\r\n", {}, 0, 0, 106, "", ""},
        {"1e4998\r\nGENZFR.BIN\r\n", {}, 0, 0, 106, "", ""},
        // below the range no failure: a denormal value, or zero
        {"1e-4940\r\nGENZFR.BIN\r\n", {}, 0x0000, 0x0000000663278E62, 0, "GENZFR.BIN", ""},
        {"1e-4998\r\nGENZFR.BIN\r\n", {}, 0x0000, 0x0000000000000000, 0, "GENZFR.BIN", ""},
    });
}

TEST(ConsoleIn, TextAnswers)
{
    const std::string Name300 = [] {
        std::string Bytes;
        for (int Each = 0; Each < 300; ++Each)
            Bytes.push_back(static_cast<char>('A' + Each % 26));
        return Bytes;
    }();
    ExpectRows({
        // 300 bytes: the first 255; SkipLine discards the other 45
        {"5\r\n" + Name300 + "\r\nnext\r\n", {}, 0x4001, 0xA000000000000000, 0, Name300.substr(0, 255), "next"},
        // exactly 255, with its line end
        {"5\r\n" + Name300.substr(0, 255) + "\r\nnext\r\n", {}, 0x4001, 0xA000000000000000, 0, Name300.substr(0, 255),
         "next"},
        // nothing trimmed; TAB, LF and NUL are text bytes
        {"5\r\n  GEN ZFR.BIN \t\r\nnext\r\n", {}, 0x4001, 0xA000000000000000, 0, "  GEN ZFR.BIN \t", "next"},
        {"5\r\nGEN\nZFR\0.BIN\r\nnext\r\n"s, {}, 0x4001, 0xA000000000000000, 0, "GEN\nZFR\0.BIN"s, "next"},
        // an empty answer
        {"5\r\n\r\nnext\r\n", {}, 0x4001, 0xA000000000000000, 0, "", "next"},
    });
}

TEST(ConsoleIn, LinesAcrossRefills)
{
    const std::string Blanks200(200, ' ');
    ExpectRows({
        // a token split between two reads
        {"12500\r\n", {3, 4}, 0x400C, 0xC350000000000000, 0, "", ""},
        {"125000000\r\nGENZFR.BIN\r\n", {4, 128}, Exp125M, Sig125M, 0, "GENZFR.BIN", ""},
        // CR last in one read, its LF first in the next
        {"5\r\nGENZFR.BIN\r\n", {2, 128}, 0x4001, 0xA000000000000000, 0, "GENZFR.BIN", ""},
        {"5\r\nGENZFR.BIN\r\nnext\r\n", {3, 11, 1, 128}, 0x4001, 0xA000000000000000, 0, "GENZFR.BIN", "next"},
        // a line longer than the buffer
        {Blanks200 + "125000000\r\n" + Blanks200 + "\r\nnext\r\n", {}, Exp125M, Sig125M, 0, Blanks200, "next"},
        // an empty read in the middle is end of input for that operation
        {"125000000\r\nGENZFR.BIN\r\nnext\r\n", {11, 0, 128}, Exp125M, Sig125M, 0, "", "next"},
    });
}

TEST(ConsoleIn, ConsoleLinesAreAnsweredOneReadEach)
{
    Script Setup;
    Setup.input = "\r\n \r\n125000000\r\nGENZFR.BIN\r\nnext\r\n";
    Setup.inputIsConsoleLines = true;
    Read Got = RunStatements(Setup);
    ASSERT_TRUE(Got.isComplete);
    EXPECT_EQ(Got.answers.significand, Sig125M);
    EXPECT_EQ(AsString(Got.answers.name), "GENZFR.BIN");
    EXPECT_EQ(AsString(Got.answers.following), "next");
    // two empty lines and the number, the name, the following line
    EXPECT_EQ(Got.readCount, 5u);
}

TEST(ConsoleIn, EndOfInputEndsEachOperationThatMeetsIt)
{
    struct Case {
        std::string input;
        uint32_t readCount;
    } Cases[] = {
        // every one of the five operations makes one read and meets the end
        {"", 5},
        // the token ends at end of input: one read for it, one to see the end
        {"125000000", 6},
        // the end mark stops every operation without another read
        {"\x1A", 1},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE("input \"" + Each.input + "\"");
        Script Setup;
        Setup.input = Each.input;
        Read Got = RunStatements(Setup);
        EXPECT_EQ(Got.readCount, Each.readCount);
    }
}

TEST(ConsoleIn, FailedReadsLeaveTheirCode)
{
    // Request 1 is the device query at start-up, so the first read is request 2.
    struct Case {
        const char* what;
        std::string input;
        std::vector<uint32_t> chunks;
        uint32_t faultAt;
        FailureCode code;
        uint64_t significand;
        uint32_t readCount;
    } Cases[] = {
        {"the first read", "125000000\r\n", {}, 2, 161, 0, 1},
        // the token read so far is still converted; its value stands
        {"a read inside the token", "12\r\n", {2, 128}, 3, 161, 0xC000000000000000, 2},
        // a malformed token: 106 replaces the read's code
        {"a read inside a malformed token", "1x\r\n", {2, 128}, 3, 106, 0, 2},
        // SkipLine's refill for the LF after a CR
        {"the refill after a CR", "5\r\nGENZFR.BIN\r\n", {2, 128}, 3, 161, 0xA000000000000000, 2},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        Script Setup;
        Setup.input = Each.input;
        Setup.inputChunks = Each.chunks;
        Setup.faultAt = Each.faultAt;
        Setup.fault = FaultKind::Error;
        Setup.faultCode = Failure::ReadFault;
        Read Got = RunStatements(Setup);
        ASSERT_TRUE(Got.isComplete);
        EXPECT_EQ(Got.answers.codeAfterNumber, Each.code);
        EXPECT_EQ(Got.answers.significand, Each.significand);
        // with a code pending the text statement reads nothing
        EXPECT_EQ(Got.answers.codeAfterText, Each.code);
        EXPECT_EQ(Got.answers.name.length, 0);
        EXPECT_EQ(Got.readCount, Each.readCount);
    }
}

TEST(ConsoleIn, NothingIsReadWhileAFailureIsPendingOrTheStreamIsNotReading)
{
    Script Setup;
    Setup.input = "125000000\r\nGENZFR.BIN\r\n";
    Read Pending = RunStatements(Setup, [] { PendingIoError = 2; });
    ASSERT_TRUE(Pending.isComplete);
    EXPECT_EQ(Pending.answers.codeAfterNumber, 2);
    EXPECT_EQ(Pending.answers.codeAfterText, 2);
    EXPECT_EQ(Pending.answers.significand, 0u);
    EXPECT_EQ(Pending.answers.name.length, 0);
    EXPECT_EQ(Pending.readCount, 0u);

    Read Closed = RunStatements(Setup, [] { ConsoleIn.mode = StreamMode::Closed; });
    ASSERT_TRUE(Closed.isComplete);
    EXPECT_EQ(Closed.answers.codeAfterNumber, 104);
    EXPECT_EQ(Closed.answers.significand, 0u);
    EXPECT_EQ(Closed.readCount, 0u);
}

} // namespace
