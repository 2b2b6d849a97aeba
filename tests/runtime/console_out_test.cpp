// ConsoleOut over the scripted platform: the exact bytes, when they are
// handed over on a device and on a file, and what becomes of write failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/failure.h"
#include "runtime/text_stream.h"
#include "support/scripted_platform.h"

namespace {

// One call of a statement: a text of Size bytes ('a' + position mod 26), one
// byte, the line end, or the end of a statement without one.
struct Call {
    // End appends no bytes, so in Expected it falls through every branch; it matters for when the
    // buffer is handed over.
    enum Kind : uint8_t { Text, Char, LineEnd, End } kind;
    // Counts for Text alone; the other kinds leave it 0.
    uint32_t size = 0;
};

Call TextOf(uint32_t Size) { return {Call::Text, Size}; }
constexpr Call Char{Call::Char};
constexpr Call LineEnd{Call::LineEnd};
constexpr Call End{Call::End};

// The bytes the calls append, in order.
std::string Expected(const std::vector<Call>& Calls)
{
    std::string Bytes;
    for (const Call& Each : Calls) {
        // The pattern restarts at 'a' for every text, whatever came before it, which matches
        // Perform passing Source from its first byte each time. TextOf(28) gives a to z, then
        // "ab".
        if (Each.kind == Call::Text)
            for (uint32_t At = 0; At < Each.size; ++At)
                Bytes.push_back(static_cast<char>('a' + At % 26));
        else if (Each.kind == Call::Char)
            Bytes.push_back('#');
        else if (Each.kind == Call::LineEnd)
            Bytes += "\r\n";
    }
    return Bytes;
}

// Plays the calls on ConsoleOut in order and leaves both the check for failures and the end of the
// run to the caller. StartRuntime has to come first.
void Perform(const std::vector<Call>& Calls)
{
    // 300 is the largest text the tests ask for. A larger TextOf would make WriteText read past
    // the array, so the two must grow together.
    static uint8_t Source[300];
    for (uint32_t At = 0; At < sizeof Source; ++At)
        Source[At] = static_cast<uint8_t>('a' + At % 26);
    for (const Call& Each : Calls) {
        switch (Each.kind) {
        case Call::Text: WriteText(ConsoleOut, Source, Each.size); break;
        case Call::Char: WriteChar(ConsoleOut, '#'); break;
        case Call::LineEnd: WriteLineEnd(ConsoleOut); break;
        case Call::End: EndWrite(ConsoleOut); break;
        }
    }
}

struct Row {
    const char* what;
    bool isDevice;
    std::vector<Call> calls;
    // An empty hand-over counts as well and appears as 0.
    std::vector<uint32_t> writes; // sizes handed over, the final hand-over at termination last
};

TEST(ConsoleOut, HandsOverAtTheEndOfEveryStatementOnADevice)
{
    // On a device both a line end and End hand over what the buffer holds, even nothing.
    // TextOf(128) therefore gives three entries: 128 as the buffer fills, 0 at End and 0 at
    // termination.
    const std::vector<Row> Rows = {
        {"a line of 19 bytes is 21", true, {TextOf(19), LineEnd}, {21, 0}},
        {"a line end alone", true, {LineEnd}, {2, 0}},
        {"a prompt", true, {TextOf(46), End}, {46, 0}},
        {"texts and bytes up to the statement's end", true, {TextOf(3), Char, TextOf(5), Char, End}, {10, 0}},
        {"200 bytes: one full buffer, then the rest", true, {TextOf(200), End}, {128, 72, 0}},
        {"a full buffer at the end leaves an empty hand-over", true, {TextOf(128), End}, {128, 0, 0}},
        {"every statement its own", true, {TextOf(21), LineEnd, TextOf(79), LineEnd, TextOf(46), End}, {23, 81, 46, 0}},
    };
    for (const Row& Each : Rows) {
        SCOPED_TRACE(Each.what);
        Script Setup;
        Setup.outputIsDevice = Each.isDevice;
        // The last entry of each writes list comes from EndRun, so a run that stopped short of it
        // would miss one.
        Outcome Run = RunScripted(Setup, [&] {
            StartRuntime();
            Perform(Each.calls);
            CheckIo();
            EndRun(0);
        });
        EXPECT_EQ(Run.status, 0);
        EXPECT_EQ(Run.output, Expected(Each.calls));
        EXPECT_EQ(Run.writes, Each.writes);
    }
}

TEST(ConsoleOut, HandsOverOnlyFullBuffersAndTheRestAtTerminationOnAFile)
{
    // Statement ends leave no trace here: the sizes follow from the total alone. 200 + 21 + 46 +
    // 257 + 1 is 525, which is four buffers of 128 and a rest of 13. An exact 128 still leaves an
    // empty hand-over for termination.
    const std::vector<Row> Rows = {
        {"two lines and a prompt: 148 bytes", false, {TextOf(19), LineEnd, TextOf(79), LineEnd, TextOf(46), End},
         {128, 20}},
        {"200 bytes in one statement", false, {TextOf(200), End}, {128, 72}},
        {"exactly one buffer", false, {TextOf(128), End}, {128, 0}},
        {"many statements: 525 bytes", false,
         {TextOf(200), End, TextOf(19), LineEnd, TextOf(46), End, TextOf(255), LineEnd, Char, End},
         {128, 128, 128, 128, 13}},
        {"nothing at all", false, {}, {0}},
    };
    for (const Row& Each : Rows) {
        SCOPED_TRACE(Each.what);
        Outcome Run = RunScripted(Script{}, [&] {
            StartRuntime();
            Perform(Each.calls);
            CheckIo();
            EndRun(0);
        });
        EXPECT_EQ(Run.status, 0);
        EXPECT_EQ(Run.output, Expected(Each.calls));
        EXPECT_EQ(Run.writes, Each.writes);
    }
}

TEST(ConsoleOut, LineFeedInsideATextIsOneByte)
{
    Script Setup;
    Setup.outputIsDevice = true;
    Outcome Run = RunScripted(Setup, [] {
        StartRuntime();
        // The three bytes and the CR LF of the line end make 5. Had the inner line feed been
        // widened to CR LF, it would be 6.
        WriteText(ConsoleOut, "a\nb");
        WriteLineEnd(ConsoleOut);
        CheckIo();
        EndRun(0);
    });
    EXPECT_EQ(Run.output, "a\nb\r\n");
    EXPECT_EQ(Run.writes, (std::vector<uint32_t>{5, 0}));
}

// The requests from the device query on, without the exit.
std::vector<std::string> RequestsOf(const Outcome& Run)
{
    std::vector<std::string> Requests;
    // rfind with position 0 matches at the start of the string alone, so an exit request is
    // dropped whatever follows the word.
    for (const std::string& Each : Run.requests)
        if (Each != "takeover" && Each != "reinstate" && Each.rfind("exit", 0) != 0)
            Requests.push_back(Each);
    return Requests;
}

TEST(ConsoleOut, APromptReachesADeviceBeforeTheAnswerIsRead)
{
    for (bool IsDevice : {true, false}) {
        SCOPED_TRACE(IsDevice ? "device" : "file");
        Script Setup;
        Setup.outputIsDevice = IsDevice;
        Setup.input = "7\r\n";
        Outcome Run = RunScripted(Setup, [] {
            StartRuntime();
            // This is the one run here that starts the arithmetic, as it is the one that reads a
            // number.
            StartArithmetic();
            WriteText(ConsoleOut, "  Prosze wpisac czest. w Hz bez przecinkow  : ");
            EndWrite(ConsoleOut);
            CheckIo();
            ReadNumber(ConsoleIn);
            // The number and its line end come out of the same 128-byte read, so SkipLine adds no
            // second read request to the list.
            SkipLine(ConsoleIn);
            CheckIo();
            EndRun(0);
        });
        EXPECT_EQ(Run.status, 0);
        // one device query at start-up; on a file the prompt waits for the end
        std::vector<std::string> Want = IsDevice
                                            ? std::vector<std::string>{"isdevice 1", "write 1 46", "read 0 128", "write 1 0"}
                                            : std::vector<std::string>{"isdevice 1", "read 0 128", "write 1 46"};
        // The order is what counts: on a device "write 1 46" must stand before "read 0 128". The
        // closing "write 1 0" is the empty hand-over at termination.
        EXPECT_EQ(RequestsOf(Run), Want);
    }
}

TEST(ConsoleOut, APendingFailureSuppressesEveryAppend)
{
    for (bool IsDevice : {true, false}) {
        SCOPED_TRACE(IsDevice ? "device" : "file");
        Script Setup;
        Setup.outputIsDevice = IsDevice;
        Outcome Run = RunScripted(Setup, [] {
            StartRuntime();
            WriteText(ConsoleOut, "before");
            // Set by hand while "before" is still in the buffer, since no statement end has come
            // yet, not even on a device.
            PendingIoError = 2;
            WriteText(ConsoleOut, "during");
            WriteChar(ConsoleOut, '!');
            WriteLineEnd(ConsoleOut);
            EndWrite(ConsoleOut);
            // Ends the run with the pending code, so no EndRun follows.
            CheckIo();
        });
        // the code stays 2; the termination hands over what was appended before
        EXPECT_EQ(Run.status, 2);
        EXPECT_EQ(Run.output.substr(0, 20), "beforeRuntime error ");
        EXPECT_EQ(Run.output.substr(20, 3), "002");
        // A single entry shows that EndWrite handed over nothing on the device either while the
        // failure was pending. The report's own bytes appear in output but not in this list.
        EXPECT_EQ(Run.writes, (std::vector<uint32_t>{6}));
    }
}

TEST(ConsoleOut, AStreamNotWritingRefusesWithOneHundredFive)
{
    Outcome Empty = RunScripted(Script{}, [] {
        StartRuntime();
        ConsoleOut.mode = StreamMode::Closed;
        WriteText(ConsoleOut, ""); // an empty text appends nothing and sets nothing
        // Finds no failure, so the run goes on to EndRun and ends with 0.
        CheckIo();
        EndRun(0);
    });
    EXPECT_EQ(Empty.status, 0);

    Outcome Closed = RunScripted(Script{}, [] {
        StartRuntime();
        ConsoleOut.mode = StreamMode::Closed;
        WriteChar(ConsoleOut, 'x');
        CheckIo();
    });
    EXPECT_EQ(Closed.status, 105);
    // The report starts at the very first byte, so the refused 'x' never got into the buffer.
    EXPECT_EQ(Closed.output.substr(0, 17), "Runtime error 105");
}

TEST(ConsoleOut, WriteFailures)
{
    const std::string All = Expected({TextOf(200)});
    struct Case {
        const char* what;
        bool isDevice;
        uint64_t capacity;
        // With 200 bytes, request 2 is the write of 128 and request 3 the write of 72; 0 faults no
        // request.
        uint32_t faultAt; // request 1 is the device query
        FaultKind fault;
        int status;
        // Sizes asked for, not bytes taken: a short write is listed in full, while one that fails
        // outright is missing.
        std::vector<uint32_t> writes;
        // With room for 150, the first 128 fit and 22 of the last 72 follow. A write of 128 that
        // is one byte short loses byte 127, and the text resumes at byte 128.
        std::string kept; // of the 200 bytes appended
    } Cases[] = {
        // a short file write is 101, a short device write no failure
        {"short write to a file", false, 100, 0, FaultKind::None, 101, {128, 72}, All.substr(0, 100)},
        {"short write to a device", true, 100, 0, FaultKind::None, 0, {128, 72, 0}, All.substr(0, 100)},
        {"one byte short, file", false, UINT64_MAX, 2, FaultKind::ShortTransfer, 101, {128, 72},
         All.substr(0, 127) + All.substr(128)},
        // the failed call's own code; the bytes of that hand-over are lost
        {"failed write to a file", false, UINT64_MAX, 2, FaultKind::Error, 29, {72}, All.substr(128)},
        {"failed write to a device", true, UINT64_MAX, 3, FaultKind::Error, 29, {128, 0}, All.substr(0, 128)},
        // the final hand-over at termination: recorded, never reported
        {"short final hand-over", false, 150, 0, FaultKind::None, 0, {128, 72}, All.substr(0, 150)},
        {"failed final hand-over", false, UINT64_MAX, 3, FaultKind::Error, 0, {128}, All.substr(0, 128)},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        Script Setup;
        Setup.outputIsDevice = Each.isDevice;
        Setup.outputCapacity = Each.capacity;
        Setup.faultAt = Each.faultAt;
        Setup.fault = Each.fault;
        // Takes effect in the Error rows, where it ends the run with status 29.
        Setup.faultCode = Failure::BrokenPipe;
        Outcome Run = RunScripted(Setup, [] {
            StartRuntime();
            Perform({TextOf(200), End});
            CheckIo();
            EndRun(0);
        });
        EXPECT_EQ(Run.status, Each.status);
        EXPECT_EQ(Run.writes, Each.writes);
        EXPECT_EQ(Run.output.substr(0, Each.kept.size()), Each.kept);
        // a report follows the text only when the run failed and there was room
        std::string Report = Run.output.substr(Each.kept.size());
        // With a limited capacity the text has already used up the room, so even the run that ends
        // with 101 shows no report.
        if (Each.status == 0 || Each.capacity != UINT64_MAX) {
            EXPECT_EQ(Report, "");
        } else {
            EXPECT_EQ(Report.substr(0, 17), "Runtime error " + std::string(Each.status == 29 ? "029" : "101"));
        }
    }
}

TEST(ConsoleOut, AFailureInTheMiddleOfAnAppendDoesNotStopIt)
{
    // The first full buffer fails; the rest of the text is still copied and
    // the next full buffer handed over; the statement's check ends the run.
    Script Setup;
    Setup.faultAt = 2;
    Setup.fault = FaultKind::Error;
    Setup.faultCode = Failure::WriteFault;
    Outcome Run = RunScripted(Setup, [] {
        StartRuntime();
        // The 300 bytes split into 128 that are lost, 128 handed over during the append and 44
        // left for termination.
        Perform({TextOf(300), End});
        CheckIo();
        EndRun(0);
    });
    EXPECT_EQ(Run.status, 160);
    EXPECT_EQ(Run.writes, (std::vector<uint32_t>{128, 44}));
    std::string All = Expected({TextOf(300)});
    // 128 + 44 is 172 bytes kept, so the report begins at offset 172.
    EXPECT_EQ(Run.output.substr(0, 172), All.substr(128));
    EXPECT_EQ(Run.output.substr(172, 17), "Runtime error 160");
}

TEST(ConsoleOut, TheFinalHandOverPrecedesTheReportAndItsFailureChangesNothing)
{
    for (FaultKind Fault : {FaultKind::None, FaultKind::ShortTransfer, FaultKind::Error}) {
        SCOPED_TRACE(static_cast<int>(Fault));
        Script Setup;
        Setup.faultAt = 2; // the one write, at termination
        Setup.fault = Fault;
        Setup.faultCode = Failure::DiskFull;
        Outcome Run = RunScripted(Setup, [] {
            StartRuntime();
            WriteText(ConsoleOut, "tekst");
            WriteLineEnd(ConsoleOut);
            CheckIo();
            // Set after a check that passed, so the 7 bytes of text are already appended and wait
            // in the buffer for termination.
            PendingIoError = 2;
            CheckIo();
        });
        // The code that ended the run stands; neither 101 for the short write nor the code for
        // DiskFull replaces it.
        EXPECT_EQ(Run.status, 2);
        std::string Text = Fault == FaultKind::None ? "tekst\r\n" : Fault == FaultKind::ShortTransfer ? "tekst\r" : "";
        EXPECT_EQ(Run.output.substr(0, Text.size() + 17), Text + "Runtime error 002");
        // The report takes 33 bytes in all three cases, so a failed hand-over adds no second
        // report.
        EXPECT_EQ(Run.output.size(), Text.size() + 33);
    }
}

} // namespace
