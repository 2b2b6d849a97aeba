// The whole dialogue with each of its requests to the OS failing in turn, in
// every way a host can fail it. The expected outcome of every run comes from a
// model of the run built from the rules of the streams, the byte file and the
// termination sequence: what each statement hands over, when a failure is
// recorded and where it is noticed, what termination still does. Each run must
// match the model in its exit status, every output byte, every image byte and
// the complete request log.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dialogue/dialogue.h"
#include "support/patch_fixture.h"
#include "support/scripted_platform.h"

namespace {

using PatchFixture::Head;
using PatchFixture::NewBytes;
using PatchFixture::OldBytes;

// How the host fails the request. Codes are those the host's error gives for
// the kind of request (I/O error and no space depend on it).
enum class FaultClass { NotFound, AccessDenied, IoError, NoSpace, ShortTransfer, Break };

const FaultClass AllClasses[] = {FaultClass::NotFound, FaultClass::AccessDenied,  FaultClass::IoError,
                                 FaultClass::NoSpace,  FaultClass::ShortTransfer, FaultClass::Break};

const char* ClassName(FaultClass Class)
{
    switch (Class) {
    case FaultClass::NotFound: return "not found";
    case FaultClass::AccessDenied: return "access denied";
    case FaultClass::IoError: return "I/O error";
    case FaultClass::NoSpace: return "no space";
    case FaultClass::ShortTransfer: return "short transfer";
    case FaultClass::Break: return "break";
    }
    return "?";
}

enum class RequestKind {
    DeviceQuery,
    InputRead,
    OutputWrite,
    Open,
    Lock,
    Seek,
    FileRead,
    Limit,
    Hold,
    FileWrite,
    Release,
    Flush,
    Close
};

bool IsRead(RequestKind Kind) { return Kind == RequestKind::InputRead || Kind == RequestKind::FileRead; }
bool IsWrite(RequestKind Kind)
{
    return Kind == RequestKind::OutputWrite || Kind == RequestKind::FileWrite || Kind == RequestKind::Flush;
}

// The host's mapping: ENOENT 2, EACCES 5, EIO 160 on a write, 161 on a read,
// 162 otherwise, ENOSPC 101 on a write and 99 otherwise; a flush fails as a
// write does.
OsError CodeFor(FaultClass Class, RequestKind Kind)
{
    switch (Class) {
    case FaultClass::NotFound: return Failure::FileNotFound;
    case FaultClass::AccessDenied: return Failure::AccessDenied;
    case FaultClass::IoError:
        return IsWrite(Kind) ? Failure::WriteFault : IsRead(Kind) ? Failure::ReadFault : Failure::GeneralFailure;
    case FaultClass::NoSpace: return IsWrite(Kind) ? Failure::DiskFull : Failure::Other;
    default: return 0;
    }
}

struct Scenario {
    const char* name;
    std::string image;
    bool console; // output is a device and input arrives one line per read
};

// What a run is expected to leave: status, output (the report's location as
// "????:????"), the image, every request, and the statement that ended it.
struct Expected {
    int status = -1;
    std::string output;
    std::string image;
    std::vector<std::string> requests;
    std::string site; // the statement whose check ended the run; empty for none
    uint32_t requestCount = 0;
    bool faultFired = false;
};

constexpr size_t Buffer = 128;
constexpr const char* UnknownLocation = "????:????";

// The model of one run. Every operation returns at once once the run has ended.
class RunModel {
public:
    RunModel(const Scenario& Given, uint32_t Nth, FaultClass HowFailed)
        : Setup(Given), FaultAt(Nth), Class(HowFailed), Input(PatchFixture::Answers)
    {
        Result.image = Setup.image;
    }

    Expected Run()
    {
        Dialogue();
        return Result;
    }

private:
    enum class Fault { None, Error, Short };

    // One counted request. A break request arrives inside it: outside the
    // termination it ends the run before the request is made. While the
    // signals are held around the image's writes, and inside the release and
    // the flush, an arriving break waits instead; it is taken at the start of
    // the next request that takes breaks, which is then not made.
    static bool LeavesBreaks(RequestKind Kind) { return Kind == RequestKind::Release || Kind == RequestKind::Flush; }

    Fault Request(RequestKind Kind, const std::string& Line, OsError& Code)
    {
        EXPECT_FALSE(Ended) << "the model made a request after the end: " << Line;
        if (!LeavesBreaks(Kind) && BreakWaiting && !Held) {
            BreakWaiting = false;
            if (!Terminating) {
                Terminate(255, "");
                return Fault::None;
            }
        }
        ++Result.requestCount;
        bool Hit = Result.requestCount == FaultAt;
        Result.faultFired = Result.faultFired || Hit;
        if (Hit && Class == FaultClass::Break) {
            Log("break");
            if (LeavesBreaks(Kind) || Held)
                BreakWaiting = true;
            else if (!Terminating) {
                Terminate(255, "");
                return Fault::None;
            }
        }
        Log(Line);
        if (!Hit || Class == FaultClass::Break)
            return Fault::None;
        if (Class == FaultClass::ShortTransfer)
            return Fault::Short;
        Code = CodeFor(Class, Kind);
        return Fault::Error;
    }

    void Log(const std::string& Line) { Result.requests.push_back(Line); }

    // --- The run frame.
    void CheckIo(const char* Site)
    {
        if (!Ended && Pending != 0)
            Terminate(Pending, Site);
    }

    void Terminate(int Code, const std::string& Site)
    {
        Terminating = true;
        if (Held)
            Release(); // a failure while the signals are held ends the hold first
        HandOver(); // a failure here is recorded and never reported
        Log("reinstate");
        if (!Site.empty()) {
            Log("putchar");
            char Digits[4];
            std::snprintf(Digits, sizeof Digits, "%03d", Code & 0xFF);
            Result.output += std::string("Runtime error ") + Digits + " at " + UnknownLocation + ".\r\n";
        }
        Log("exit " + std::to_string(Code & 0xFF));
        Result.status = Code & 0xFF;
        Result.site = Site;
        Ended = true;
    }

    // --- Standard output: the 128-byte buffer, handed over when full, at the
    // end of each statement on a device, and at termination.
    void HandOver()
    {
        std::string Bytes = std::move(OutPending);
        OutPending.clear();
        OsError Code = 0;
        Fault Got = Request(RequestKind::OutputWrite, "write 1 " + std::to_string(Bytes.size()), Code);
        if (Ended)
            return; // a break inside the write: its bytes are lost
        if (Got == Fault::Error) {
            Pending = Code;
            return;
        }
        size_t Put = Got == Fault::Short && !Bytes.empty() ? Bytes.size() - 1 : Bytes.size();
        Result.output += Bytes.substr(0, Put);
        if (!IsDevice && Put < Bytes.size())
            Pending = Failure::DiskFull;
    }

    void Append(const std::string& Bytes)
    {
        for (char Each : Bytes) {
            OutPending.push_back(Each);
            if (OutPending.size() == Buffer)
                HandOver();
            if (Ended)
                return;
        }
    }

    // A statement: appends, then a line end or a plain end, then the check.
    enum class End { Line, Plain };
    void Say(const std::vector<std::string>& Appends, End Close, const char* Site)
    {
        if (Ended)
            return;
        for (const std::string& Each : Appends)
            if (!Each.empty() && Pending == 0 && !Ended)
                Append(Each);
        if (Close == End::Line && Pending == 0 && !Ended) {
            Append("\r\n");
            if (IsDevice && !Ended)
                HandOver();
        } else if (Close == End::Plain && IsDevice && Pending == 0 && !Ended) {
            HandOver();
        }
        CheckIo(Site);
    }

    // --- Standard input: refills of at most 128 bytes, a whole typed line at
    // a time on a console. A read that delivers nothing is end of input and a
    // failed read ends the operation the same way: it reads no more.
    bool Available(bool& OperationEnded)
    {
        if (InAt < InBuffer.size())
            return true;
        if (OperationEnded)
            return false;
        OsError Code = 0;
        Fault Got = Request(RequestKind::InputRead, "read 0 128", Code);
        InBuffer.clear();
        InAt = 0;
        if (Ended) {
            OperationEnded = true;
            return false;
        }
        if (Got == Fault::Error) {
            Pending = Code;
            OperationEnded = true;
            return false;
        }
        size_t Want = std::min(Buffer, Input.size() - InputAt);
        if (Setup.console) {
            size_t LineEnd = Input.find('\r', InputAt);
            if (LineEnd != std::string::npos) {
                if (LineEnd + 1 < Input.size() && Input[LineEnd + 1] == '\n')
                    ++LineEnd;
                Want = std::min(Want, LineEnd + 1 - InputAt);
            }
        }
        if (Got == Fault::Short)
            Want = 0;
        InBuffer = Input.substr(InputAt, Want);
        InputAt += Want;
        OperationEnded = InBuffer.empty();
        return !InBuffer.empty();
    }

    char Next() const { return InBuffer[InAt]; }

    // The number: blanks skipped, a token collected. The answers hold one
    // well-formed number or none at all.
    bool ReadNumberIsZero()
    {
        if (Pending != 0)
            return true;
        bool OperationEnded = false;
        while (Available(OperationEnded) && static_cast<uint8_t>(Next()) <= 0x20 && Next() != '\x1A')
            ++InAt;
        std::string Token;
        while (!Ended && Token.size() < 64 && Available(OperationEnded) && static_cast<uint8_t>(Next()) > 0x20)
            Token.push_back(InBuffer[InAt++]);
        EXPECT_TRUE(Token.empty() || Token == "125000000") << Token;
        return Token.empty();
    }

    std::string ReadText()
    {
        std::string Text;
        if (Pending != 0)
            return Text;
        bool OperationEnded = false;
        while (!Ended && Text.size() < 255 && Available(OperationEnded) && Next() != '\r' && Next() != '\x1A')
            Text.push_back(InBuffer[InAt++]);
        return Text;
    }

    void SkipLine()
    {
        if (Pending != 0)
            return;
        bool OperationEnded = false;
        while (!Ended && Available(OperationEnded)) {
            char Byte = Next();
            if (Byte == '\x1A')
                return;
            ++InAt;
            if (Byte == '\r') {
                if (Available(OperationEnded) && Next() == '\n')
                    ++InAt;
                return;
            }
        }
    }

    // --- The image: one request per byte, nothing buffered.
    void FileRequest(RequestKind Kind, const std::string& Line, OsError ShortCode)
    {
        if (Ended)
            return;
        OsError Code = 0;
        Fault Got = Request(Kind, Line, Code);
        if (Ended)
            return;
        if (Got == Fault::Error)
            Pending = Code;
        else if (Got == Fault::Short && ShortCode != 0)
            Pending = ShortCode;
    }

    // The hold and the release of the signals around the writes cannot fail.
    void Hold()
    {
        OsError Ignored = 0;
        Request(RequestKind::Hold, "hold", Ignored);
        Held = !Ended;
    }

    void Release()
    {
        OsError Ignored = 0;
        Held = false;
        Request(RequestKind::Release, "release", Ignored);
    }

    void ListBlock(const std::string& Block)
    {
        static const char Hex[] = "0123456789ABCDEF";
        for (auto [First, Last] : {std::pair{0, 1}, std::pair{2, 17}, std::pair{18, 33}, std::pair{34, 35}}) {
            Say({"  "}, End::Plain, "ListBlock lead");
            for (int Each = First; Each <= Last; ++Each) {
                uint8_t Byte = static_cast<uint8_t>(Block[size_t(Each)]);
                Say({std::string(1, Hex[Byte >> 4])}, End::Plain, "WriteHexByte high digit");
                Say({std::string(1, Hex[Byte & 0xF]), " "}, End::Plain, "WriteHexByte low digit");
                Say({" "}, End::Plain, "ListBlock blank");
            }
            Say({}, End::Line, "ListBlock line end");
        }
    }

    void PatchImage(const std::string& Name)
    {
        FileRequest(RequestKind::Open, "open " + Name + " 2", 0);
        CheckIo("open");
        FileRequest(RequestKind::Lock, "lock 5", 0);
        CheckIo("lock");
        if (Ended)
            return;
        // The size: current position, end, back to the current position.
        const size_t Size = Result.image.size();
        for (const char* Move : {"seek 5 0 current", "seek 5 0 end", "seek 5 0 start"}) {
            FileRequest(RequestKind::Seek, Move, 0);
            if (Ended || Pending != 0)
                break;
        }
        CheckIo("size");
        const std::string At = std::to_string(Size - 36);
        FileRequest(RequestKind::Seek, "seek 5 " + At + " start", 0);
        CheckIo("seek");
        for (int Each = 0; Each < 36 && !Ended; ++Each) {
            FileRequest(RequestKind::FileRead, "read 5 1", Failure::ReadPastEnd);
            CheckIo("read byte");
        }
        if (Ended)
            return;
        const std::string Old = Setup.image.substr(Size - 36);
        if (Old[0] == '\x00' && Old[1] == '\xFF' && Old[34] == '\xFF' && Old[35] == '\x00') {
            FileRequest(RequestKind::Limit, "limit", 0);
            CheckIo("file-size limit");
            FileRequest(RequestKind::Seek, "seek 5 " + At + " start", 0);
            CheckIo("seek again");
            if (!Ended)
                Hold();
            for (size_t Each = 0; Each < 36 && !Ended; ++Each) {
                OsError Code = 0;
                Fault Got = Request(RequestKind::FileWrite, "write 5 1", Code);
                if (Ended)
                    break;
                if (Got == Fault::Error)
                    Pending = Code;
                else if (Got == Fault::Short)
                    Pending = Failure::DiskFull; // no byte stored
                else
                    Result.image[Size - 36 + Each] = NewBytes[Each];
                CheckIo("write byte");
            }
            if (!Ended)
                Release();
            FileRequest(RequestKind::Flush, "flush 5", 0);
            CheckIo("flush");
            Say({"  Dane: ", Name, " zamieniono z zapisu: "}, End::Line, "Dane line");
            ListBlock(Old);
            Say({"  na nastepuj: "}, End::Line, "na nastepuj line");
            ListBlock(NewBytes);
            Say({"  Plik zostal zmodyfikowany."}, End::Line, "modified line");
        } else {
            Say({"  Brak mozliwosci modyfikowania plikow z poprzednich wersji programu!!!!!!"}, End::Line,
                "first refusal line");
            Say({"  Podaj prawidlowy plik do modyfi!"}, End::Line, "second refusal line");
        }
        if (Ended)
            return;
        FileRequest(RequestKind::Close, "close 5", 0);
        CheckIo("close");
    }

    void Dialogue()
    {
        Log("takeover");
        OsError Ignored = 0;
        // The device query cannot fail: a refused query is no device.
        Fault Query = Request(RequestKind::DeviceQuery, "isdevice 1", Ignored);
        (void)Query;
        if (Ended)
            return;
        IsDevice = Setup.console;

        Say({"# QUARZSET.EXE V1.0"}, End::Line, "first banner line");
        Say({"  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN "}, End::Line,
            "second banner line");
        Say({"  Prosze wpisac czest. w Hz bez przecinkow  : "}, End::Plain, "first prompt");
        if (Ended)
            return;
        bool Zero = ReadNumberIsZero();
        SkipLine();
        CheckIo("number answer");
        if (Ended)
            return;
        if (Zero) {
            Terminate(200, "division by zero");
            return;
        }
        Say({"  Podaj nazwe pliku binarnego npGENZFR.BIN "}, End::Plain, "second prompt");
        if (Ended)
            return;
        std::string Name = ReadText();
        SkipLine();
        CheckIo("name answer");
        if (Ended)
            return;
        if (Name.empty()) {
            Terminate(0, "");
            return;
        }
        PatchImage(Name);
        Say({"# 2ZFR"}, End::Line, "closing line");
        if (!Ended)
            Terminate(0, "");
    }

    const Scenario& Setup;
    const uint32_t FaultAt;
    const FaultClass Class;
    const std::string Input;
    Expected Result;
    bool Ended = false;
    bool Terminating = false;
    bool IsDevice = false;
    bool Held = false;
    bool BreakWaiting = false;
    OsError Pending = 0;
    std::string OutPending;
    std::string InBuffer;
    size_t InAt = 0;
    size_t InputAt = 0;
};

Script ScriptFor(const Scenario& Setup)
{
    Script Run;
    Run.input = PatchFixture::Answers;
    Run.inputIsConsoleLines = Setup.console;
    Run.outputIsDevice = Setup.console;
    Run.files.push_back({PatchFixture::ImageName, Setup.image});
    return Run;
}

Script WithFault(Script Run, uint32_t Nth, FaultClass Class)
{
    Run.faultAt = Nth;
    switch (Class) {
    case FaultClass::ShortTransfer: Run.fault = FaultKind::ShortTransfer; break;
    case FaultClass::Break: Run.fault = FaultKind::Break; break;
    default:
        // The code is the one the host's error gives for the kind of request,
        // which the model knows; the script is told it by the request's log line.
        Run.fault = FaultKind::Error;
        break;
    }
    return Run;
}

RequestKind KindOf(const std::string& Line)
{
    if (Line == "isdevice 1")
        return RequestKind::DeviceQuery;
    if (Line.rfind("read 0 ", 0) == 0)
        return RequestKind::InputRead;
    if (Line.rfind("write 1 ", 0) == 0)
        return RequestKind::OutputWrite;
    if (Line.rfind("open ", 0) == 0)
        return RequestKind::Open;
    if (Line.rfind("lock ", 0) == 0)
        return RequestKind::Lock;
    if (Line == "limit")
        return RequestKind::Limit;
    if (Line == "hold")
        return RequestKind::Hold;
    if (Line == "release")
        return RequestKind::Release;
    if (Line.rfind("flush ", 0) == 0)
        return RequestKind::Flush;
    if (Line.rfind("seek ", 0) == 0)
        return RequestKind::Seek;
    if (Line.rfind("read ", 0) == 0)
        return RequestKind::FileRead;
    if (Line.rfind("write ", 0) == 0)
        return RequestKind::FileWrite;
    return RequestKind::Close;
}

// Where the model has "????:????", takes the location the run reported.
std::string LocationIn(const Outcome& Done, const Expected& Model)
{
    size_t At = Model.output.find(UnknownLocation);
    if (At == std::string::npos || Done.output.size() < At + 9)
        return "";
    return Done.output.substr(At, 9);
}

struct Tally {
    uint32_t runs = 0;
    uint32_t requests = 0;
    std::set<std::tuple<int, std::string, std::string>> outcomes;
};

void FailEachRequestInTurn(const Scenario& Setup, Tally& Total, std::map<std::string, std::string>& SiteLocations,
                           std::map<std::string, std::string>& LocationSites)
{
    const Script Clean = ScriptFor(Setup);
    auto Tool = [] { RunDialogue(); };

    // The model describes the clean run exactly.
    const Outcome Plain = RunScripted(Clean, Tool);
    const Expected PlainModel = RunModel(Setup, 0, FaultClass::NotFound).Run();
    ASSERT_EQ(Plain.status, 0);
    ASSERT_EQ(Plain.requests, PlainModel.requests);
    ASSERT_EQ(Plain.output, PlainModel.output);
    ASSERT_EQ(Plain.files.at(0).bytes, PlainModel.image);
    const std::vector<std::string> Counted = PatchFixture::CountedRequests(Plain);

    uint32_t Last = 0;
    for (uint32_t Nth = 1;; ++Nth) {
        bool AnyFired = false;
        for (FaultClass Class : AllClasses) {
            Script Run = WithFault(Clean, Nth, Class);
            if (Nth <= Counted.size())
                Run.faultCode = CodeFor(Class, KindOf(Counted[Nth - 1]));
            const Outcome Done = RunScripted(Run, Tool);
            const Expected Model = RunModel(Setup, Nth, Class).Run();
            if (!Done.faultFired) {
                EXPECT_FALSE(Model.faultFired) << "request " << Nth;
                continue;
            }
            AnyFired = true;
            ++Total.runs;
            const std::string Context = std::string(Setup.name) + ": request " + std::to_string(Nth) + " (" +
                                        Counted.at(Nth - 1) + ") failing by " + ClassName(Class);
            SCOPED_TRACE(Context);
            ASSERT_TRUE(Model.faultFired);
            EXPECT_EQ(Done.signal, 0);
            EXPECT_EQ(Done.status, Model.status);
            EXPECT_EQ(Done.requests, Model.requests);
            ASSERT_EQ(Done.files.size(), 1u);
            EXPECT_EQ(Done.files[0].bytes, Model.image);
            std::string Output = Model.output;
            if (!Model.site.empty()) {
                // The report names the statement that failed: one location
                // per statement, and one statement per location.
                std::string Location = LocationIn(Done, Model);
                Output.replace(Output.find(UnknownLocation), 9, Location);
                auto [Site, NewSite] = SiteLocations.emplace(Model.site, Location);
                EXPECT_EQ(Site->second, Location) << Model.site;
                auto [Named, NewLocation] = LocationSites.emplace(Location, Model.site);
                EXPECT_EQ(Named->second, Model.site) << Location;
                EXPECT_NE(Location, "0000:0000");
            }
            EXPECT_EQ(Done.output, Output);
            Total.outcomes.emplace(Done.status, Done.output, Done.files[0].bytes);
        }
        if (!AnyFired)
            break;
        Last = Nth;
    }
    // Every request of the clean run was failed, and none beyond it exists.
    EXPECT_EQ(Last, Counted.size());
    Total.requests += Last;
}

TEST(EveryRequestFailing, EndsAtItsStatementKeepingWhatWasHandedOverAndWritten)
{
    std::string Refused = Head + OldBytes;
    Refused.back() = '\x01';
    const Scenario Scenarios[] = {
        {"accepted image, redirected", Head + OldBytes, false},
        {"accepted image, console", Head + OldBytes, true},
        {"refused image, redirected", Refused, false},
        {"refused image, console", Refused, true},
    };
    Tally Total;
    std::map<std::string, std::string> SiteLocations, LocationSites;
    for (const Scenario& Setup : Scenarios) {
        SCOPED_TRACE(Setup.name);
        FailEachRequestInTurn(Setup, Total, SiteLocations, LocationSites);
    }
    std::printf("[ fault run ] %u requests failed in turn, %u runs, %zu distinct outcomes, %zu failing statements\n",
                Total.requests, Total.runs, Total.outcomes.size(), SiteLocations.size());
    RecordProperty("requests", static_cast<int>(Total.requests));
    RecordProperty("runs", static_cast<int>(Total.runs));
    RecordProperty("outcomes", static_cast<int>(Total.outcomes.size()));
}

} // namespace
