// The byte file over the scripted platform: its state machine, and exactly
// which requests reach the OS, in which order, with which offsets and names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/byte_file.h"
#include "runtime/failure.h"
#include "support/scripted_platform.h"

namespace {

using Requests = std::vector<std::string>;

// What the body notes goes to standard output, as text.
void Say(const std::string& Value)
{
    uint32_t Done = 0;
    // The text goes through the platform and not through stdio, so it lands in the run's output in
    // step with the operations. It is also recorded as a request, which FileRequests has to take
    // out again.
    Os.write(1, reinterpret_cast<const uint8_t*>(Value.data()), static_cast<uint32_t>(Value.size()), Done);
}

// Notes the code stored by the operation before and clears it for the next.
void Note()
{
    // The code is reported before it is cleared, and a blank follows it. That is why the expected
    // outputs read as codes parted by blanks, such as "0 0 103 C".
    Say(std::to_string(PendingIoError) + " ");
    PendingIoError = 0;
}

char StateLetter(const ByteFile& File)
{
    // A state that is neither Unassigned nor Closed shows as 'O'.
    return File.state == ByteFileState::Unassigned ? 'U' : File.state == ByteFileState::Closed ? 'C' : 'O';
}

void Name(ByteFile& File, const std::string& Value)
{
    // The explicit length hands over names that contain a byte 0 in full, which the name cases
    // rely on.
    NameByteFile(File, reinterpret_cast<const uint8_t*>(Value.data()), static_cast<uint32_t>(Value.size()));
}

// The requests that concern files: the body's own notes and the exit left out.
Requests FileRequests(const Outcome& Run)
{
    Requests Kept;
    // A result of 0 from rfind with start 0 means the line begins with that text. The blank after
    // the 1 confines the filter to handle 1, so "write 5 1" stays in the list, and so does "read 0
    // 1" from standard input.
    for (const std::string& Each : Run.requests)
        if (Each.rfind("write 1 ", 0) != 0 && Each.rfind("exit", 0) != 0 && Each != "returned")
            Kept.push_back(Each);
    return Kept;
}

// Runs Steps on a zeroed file in a child; the output ends with the state.
Outcome RunFile(const Script& Setup, const std::function<void(ByteFile&)>& Steps)
{
    return RunScripted(Setup, [&Steps] {
        PendingIoError = 0;
        // Zeroed memory is the state of a file that was never named; the first state case expects
        // 'U' for it.
        ByteFile File{};
        Steps(File);
        Say(std::string(1, StateLetter(File)));
        Os.exit(0);
    });
}

Script WithImage(const std::string& Bytes)
{
    Script Setup;
    Setup.files.push_back({"fw.bin", Bytes});
    return Setup;
}

// Five operations, each followed by a note that clears the code, so each 103 in "0:103 103 103 103
// 103 " was stored by its own operation. The 0 before the colon is the size returned on failure.
void EveryOperationButOpen(ByteFile& File)
{
    uint8_t Byte = 0x5A;
    Say(std::to_string(ByteFileSize(File)) + ":");
    Note();
    SeekByteFile(File, 0);
    Note();
    ReadByteFile(File, &Byte, 1);
    Note();
    WriteByteFile(File, &Byte, 1);
    Note();
    CloseByteFile(File);
    Note();
}

// One walk through the states. The whole output and the whole list of file requests are compared,
// so an extra request fails a case just as a missing one does.
struct StateCase {
    const char* behaviour;
    uint32_t faultAt; // a request failing with code 6, 0 for none
    std::function<void(ByteFile&)> steps;
    std::string noted; // codes noted by the steps, then the final state
    Requests requests;
};

TEST(ByteFileScripted, StateMachineAndItsRequests)
{
    // A 6 in the noted text has two meanings: the fault's code where faultAt is set, and the
    // second handle given out where the steps print the handle. Notes are requests too, so the
    // cases with a fault make none before it, and 2 is the request right after the open.
    const StateCase Cases[] = {
        // Unassigned: nothing reaches the OS.
        {"open of a file never named", 0, [](ByteFile& F) { OpenByteFile(F, 1); Note(); }, "102 U", {}},
        {"other operations on an unassigned file", 0, EveryOperationButOpen, "0:103 103 103 103 103 U", {}},
        // Closed.
        {"other operations on a named file", 0,
         [](ByteFile& F) { Name(F, "fw.bin"); EveryOperationButOpen(F); }, "0:103 103 103 103 103 C", {}},
        {"closing twice", 0,
         [](ByteFile& F) { Name(F, "fw.bin"); OpenByteFile(F, 1); Note(); CloseByteFile(F); Note(); CloseByteFile(F); Note(); },
         "0 0 103 C", {"open fw.bin 2", "close 5"}},
        {"failed open leaves it closed", 0,
         [](ByteFile& F) { Name(F, "nofile.bin"); OpenByteFile(F, 1); Note(); uint8_t B; ReadByteFile(F, &B, 1); Note(); },
         "2 103 C", {"open nofile.bin 2"}},
        {"open again after a close, without naming", 0,
         [](ByteFile& F) { Name(F, "fw.bin"); OpenByteFile(F, 1); CloseByteFile(F); OpenByteFile(F, 1); Note();
                           // The platform gives 5 to the first open and 6 to the second, so a 6
                           // here shows that the file took over the new handle.
                           Say(std::to_string(F.handle) + " "); },
         "0 6 O", {"open fw.bin 2", "close 5", "open fw.bin 2"}},
        // Open.
        {"open of an open file closes it first", 0,
         [](ByteFile& F) { Name(F, "fw.bin"); OpenByteFile(F, 1); OpenByteFile(F, 1); Note(); Say(std::to_string(F.handle) + " "); },
         "0 6 O", {"open fw.bin 2", "close 5", "open fw.bin 2"}},
        {"a refused close still closes", 2,
         [](ByteFile& F) { Name(F, "fw.bin"); OpenByteFile(F, 1); CloseByteFile(F); Note(); uint8_t B; ReadByteFile(F, &B, 1); Note(); },
         "6 103 C", {"open fw.bin 2", "close 5"}},
        {"a refused close inside an open keeps its code", 2,
         [](ByteFile& F) { Name(F, "fw.bin"); OpenByteFile(F, 1); OpenByteFile(F, 1); Note(); },
         "6 O", {"open fw.bin 2", "close 5", "open fw.bin 2"}},
        {"failed transfers leave it open", 2,
         [](ByteFile& F) { Name(F, "fw.bin"); OpenByteFile(F, 1); uint8_t B; ReadByteFile(F, &B, 1); Note(); ReadByteFile(F, &B, 1); Note(); },
         "6 0 O", {"open fw.bin 2", "read 5 1", "read 5 1"}},
        // The pending word is neither looked at nor cleared on success, and replaced on failure.
        {"success leaves an earlier code", 0,
         [](ByteFile& F) { PendingIoError = 7; Name(F, "fw.bin"); OpenByteFile(F, 1); SeekByteFile(F, 1);
                           // With 7 still pending, the seek, the read and the write each reach the
                           // OS, as the request list shows.
                           uint8_t B; ReadByteFile(F, &B, 1); WriteByteFile(F, &B, 1); Note(); },
         "7 O", {"open fw.bin 2", "seek 5 1 start", "read 5 1", "write 5 1"}},
        {"failure replaces an earlier code", 0,
         [](ByteFile& F) { PendingIoError = 7; Name(F, "fw.bin"); CloseByteFile(F); Note(); }, "103 C", {}},
    };
    for (const StateCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        Script Setup = WithImage("0123456789");
        Setup.faultAt = Case.faultAt;
        // With faultAt 0 no fault is set up, and the code on the next line plays no part.
        Setup.fault = Case.faultAt != 0 ? FaultKind::Error : FaultKind::None;
        Setup.faultCode = 6;
        Outcome Run = RunFile(Setup, Case.steps);
        EXPECT_EQ(Run.output, Case.noted);
        EXPECT_EQ(FileRequests(Run), Case.requests);
    }
}

// The offset is text because it is compared as part of a recorded request line.
struct SeekCase {
    uint16_t recordSize;
    int32_t recordNumber;
    const char* offset;
};

TEST(ByteFileScripted, SeekHandsOverRecordTimesSizeModulo32Bits)
{
    // The offset is the low 32 bits of the product, read as unsigned. Record -20 of size 1 gives
    // 2^32 - 20 = 4294967276. Record 0x10000000 of size 36 gives 0x240000000, of which 0x40000000
    // = 1073741824 remains.
    const SeekCase Cases[] = {
        // One-byte records: the offsets of short images.
        {1, -20, "4294967276"},
        {1, -36, "4294967260"},
        {1, -1, "4294967295"},
        {1, 0, "0"},
        {1, INT32_MAX, "2147483647"},
        {1, INT32_MIN, "2147483648"},
        // Larger records wrap the product.
        {4, 3, "12"},
        {4, -1, "4294967292"},
        {36, 0x10000000, "1073741824"},
    };
    for (const SeekCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.recordSize) + " x " + std::to_string(Case.recordNumber));
        Outcome Run = RunFile(WithImage("0123456789"), [&Case](ByteFile& F) {
            Name(F, "fw.bin");
            OpenByteFile(F, Case.recordSize);
            SeekByteFile(F, Case.recordNumber);
            Note();
        });
        // The image has ten bytes, yet offsets far past its end are accepted: the byte file passes
        // a move on without comparing it with the length.
        EXPECT_EQ(Run.output, "0 O");
        // The parentheses around the list are needed, since the preprocessor would take the commas
        // between its braces for separators of macro arguments.
        EXPECT_EQ(FileRequests(Run), (Requests{"open fw.bin 2", std::string("seek 5 ") + Case.offset + " start"}));
    }
}

TEST(ByteFileScripted, SizeMovesThreeTimesAndKeepsThePosition)
{
    std::string Image;
    // The bytes run from 0xA0 to 0xC7 without a repeat, so the value of a byte tells the offset it
    // was read from.
    for (int Each = 0; Each < 40; ++Each)
        Image.push_back(static_cast<char>(0xA0 + Each));
    Outcome Run = RunFile(WithImage(Image), [](ByteFile& F) {
        Name(F, "fw.bin");
        OpenByteFile(F, 1);
        SeekByteFile(F, 10);
        // The query asks for the position, moves to the end to learn the length, then moves back
        // to the position it was given. The read that follows proves the last step: at the end of
        // the file it would get nothing.
        Say(std::to_string(ByteFileSize(F)) + " ");
        uint8_t Byte = 0;
        ReadByteFile(F, &Byte, 1);
        Say(std::to_string(Byte) + " ");
        Note();
    });
    EXPECT_EQ(Run.output, "40 170 0 O"); // 170 = 0xAA, the byte at offset 10
    EXPECT_EQ(FileRequests(Run), (Requests{"open fw.bin 2", "seek 5 10 start", "seek 5 0 current",
                                           "seek 5 0 end", "seek 5 10 start", "read 5 1"}));
}

TEST(ByteFileScripted, SizeInLargerRecordsDropsTheRemainder)
{
    Outcome Run = RunFile(WithImage("0123456789"), [](ByteFile& F) {
        Name(F, "fw.bin");
        // Ten bytes hold two whole records of four. The two bytes left over are not counted and
        // are no failure, so the code stays 0.
        OpenByteFile(F, 4);
        Say(std::to_string(ByteFileSize(F)) + " ");
        Note();
    });
    EXPECT_EQ(Run.output, "2 0 O");
}

TEST(ByteFileScripted, SizeStopsAtTheFirstRefusedMove)
{
    // The last move goes to 0 because the file was just opened and stands at its start.
    const Requests All = {"open fw.bin 2", "seek 5 0 current", "seek 5 0 end", "seek 5 0 start"};
    for (uint32_t Move = 1; Move <= 3; ++Move) {
        SCOPED_TRACE("move " + std::to_string(Move));
        Script Setup = WithImage("0123456789");
        // The open is request 1, so move 1 is request 2. When move 3 is refused the length is
        // already known, and the result is still 0.
        Setup.faultAt = 1 + Move; // after the open
        Setup.fault = FaultKind::Error;
        Setup.faultCode = 25;
        Outcome Run = RunFile(Setup, [](ByteFile& F) {
            Name(F, "fw.bin");
            OpenByteFile(F, 1);
            Say(std::to_string(ByteFileSize(F)) + " ");
            Note();
        });
        EXPECT_EQ(Run.output, "0 25 O");
        // The refused request is itself recorded. For move 1 the list holds the open and that one
        // move, which is 1 + Move entries.
        EXPECT_EQ(FileRequests(Run), Requests(All.begin(), All.begin() + 1 + Move));
    }
}

TEST(ByteFileScripted, ShortTransfersAreReadAndWriteErrors)
{
    Script Setup = WithImage("AB");
    Outcome Run = RunFile(Setup, [](ByteFile& F) {
        Name(F, "fw.bin");
        OpenByteFile(F, 1);
        uint8_t Byte = 0;
        ReadByteFile(F, &Byte, 1);
        // The two reads use up the image, leaving 'B' in Byte. They share one note, because a
        // failure of the first would still be pending after the second.
        ReadByteFile(F, &Byte, 1);
        Note();
        ReadByteFile(F, &Byte, 1); // at the end
        Note();
        // The 66 is 'B' from the read before: a read that gets nothing leaves the caller's byte
        // alone.
        Say(std::to_string(Byte) + " ");
        CloseByteFile(F);
        Note();
    });
    EXPECT_EQ(Run.output, "0 100 66 0 C");

    // The script is used again with its image, so the write is request 2. Cutting a one-byte
    // transfer short moves no byte, which is why the file must still hold "AB" afterwards.
    Setup.faultAt = 2; // the write after the open
    Setup.fault = FaultKind::ShortTransfer;
    Run = RunFile(Setup, [](ByteFile& F) {
        Name(F, "fw.bin");
        OpenByteFile(F, 1);
        uint8_t Byte = 'Z';
        WriteByteFile(F, &Byte, 1);
        Note();
    });
    EXPECT_EQ(Run.output, "101 O");
    // The count is asserted first, since indexing an empty list would be undefined.
    ASSERT_EQ(Run.files.size(), 1u);
    EXPECT_EQ(Run.files[0].bytes, "AB");
}

// A record larger than the caller's buffer is refused before any request, and
// the bytes beside the buffer stay as they were; a buffer that holds the
// record gets exactly one record.
TEST(ByteFileScripted, TransfersAreBoundedByTheCallersBuffer)
{
    Script Setup = WithImage("0123456789");
    Outcome Run = RunFile(Setup, [](ByteFile& F) {
        Name(F, "fw.bin");
        OpenByteFile(F, 4);
        // The buffer handed over lies inside six known letters, so a transfer that runs past
        // either end changes a letter that is printed.
        uint8_t Bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
        ReadByteFile(F, &Bytes[1], 1); // a one-byte buffer, a four-byte record
        Note();
        WriteByteFile(F, &Bytes[1], 3);
        Note();
        Say(std::string(reinterpret_cast<const char*>(Bytes), sizeof Bytes) + " ");
        // The refused transfers did not move the position, so this read starts at offset 0 and
        // puts "0123" between the 'a' and the 'f'.
        ReadByteFile(F, &Bytes[1], 4);
        Note();
        Say(std::string(reinterpret_cast<const char*>(Bytes), sizeof Bytes) + " ");
        // The read left the position at 4. One record, "a012", goes there over "4567", and the
        // fifth byte of the buffer is not written, which gives "0123a01289".
        WriteByteFile(F, &Bytes[0], 5); // a larger buffer: one record of it
        Note();
    });
    EXPECT_EQ(Run.output, "1 1 abcdef 0 a0123f 0 O");
    EXPECT_EQ(FileRequests(Run), (Requests{"open fw.bin 2", "read 5 4", "write 5 4"}));
    ASSERT_EQ(Run.files.size(), 1u);
    EXPECT_EQ(Run.files[0].bytes, "0123a01289");
}

// The field reaches also names the scripted file. In the cut cases a file of the shortened name
// therefore exists, and an open by that name would succeed and be noticed.
struct NameCase {
    const char* behaviour;
    std::string given;
    std::string reaches; // the name the OS sees; empty: standard input, no request
    bool namesNoFile;    // cut: the open fails with 2 without a request
};

TEST(ByteFileScripted, NameReachesTheOsWholeOrNotAtAll)
{
    const std::string Hundred(100, 'h');
    // 200 + 1 + 54 makes 255 bytes, the longest name that arrives whole.
    const std::string Longest = std::string(200, 'd') + "/" + std::string(54, 'f');
    // Names with a byte 0 are built with an explicit length, since a plain literal would end at
    // that byte. Its place decides the outcome: as first byte it makes the name empty, which means
    // standard input, and further on it cuts the name, which then names no file.
    const NameCase Cases[] = {
        {"a short name", "fw.bin", "fw.bin", false},
        {"100 bytes, not cut", Hundred, Hundred, false},
        {"255 bytes, not cut", Longest, Longest, false},
        {"blanks kept", "  fw.bin ", "  fw.bin ", false},
        {"a byte 0 first: standard input", std::string("\0abc", 4), "", false},
        {"empty: standard input", "", "", false},
        // A file named by a part of the name given is never opened.
        {"longer than 255 bytes: no file", Longest + "xyz", Longest, true},
        {"256 bytes: no file", Longest + "x", Longest, true},
        {"a byte 0 as sixth byte: no file", std::string("abcde\0fgh", 9), "abcde", true},
        {"a byte 0 last: no file", std::string("abcde\0", 6), "abcde", true},
    };
    for (const NameCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        Script Setup;
        // The sources differ in their first byte, 'Q' on standard input and '0' in the file, so
        // the byte read shows where it came from.
        Setup.input = "Q";
        Setup.files.push_back({Case.reaches, "0123456789"});
        Outcome Run = RunFile(Setup, [&Case](ByteFile& F) {
            Name(F, Case.given);
            OpenByteFile(F, 1);
            Note();
            uint8_t Byte = 0;
            ReadByteFile(F, &Byte, 1);
            Say(std::string(1, static_cast<char>(Byte)) + " " + std::to_string(F.handle) + " ");
            CloseByteFile(F);
            Note();
        });
        if (Case.namesNoFile) {
            // The parts are the open's code 2, the untouched zero byte, handle 0, the close's 103
            // and the state. The length 11 is given because the text contains a byte 0 and would
            // otherwise end there.
            EXPECT_EQ(Run.output, std::string("2 \0 0 103 C", 11));
            EXPECT_EQ(FileRequests(Run), Requests{});
        } else if (Case.reaches.empty()) {
            EXPECT_EQ(Run.output, "0 Q 0 0 C");
            // Neither the open nor the close of standard input makes a request: handle 0 is used
            // as it stands and stays open in the OS.
            EXPECT_EQ(FileRequests(Run), (Requests{"read 0 1"}));
        } else {
            // The open's code 0, the file's first byte '0', handle 5, the close's code 0 and the
            // state.
            EXPECT_EQ(Run.output, "0 0 5 0 C");
            EXPECT_EQ(FileRequests(Run), (Requests{"open " + Case.reaches + " 2", "read 5 1", "close 5"}));
        }
    }
}

} // namespace
