// The image patch over the scripted platform: the requests of a whole run in
// order, the statements of the listing, and every file request failing in
// turn, each ending the run with its code and leaving what was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "support/patch_fixture.h"
#include "support/scripted_platform.h"

namespace {

using PatchFixture::Answers;
using PatchFixture::CountedRequests;
using PatchFixture::Head;
using PatchFixture::NewBytes;
using PatchFixture::OldBytes;
using Requests = std::vector<std::string>;

using PatchFixture::Accepted;
using PatchFixture::Banner;
using PatchFixture::NewListing;
using PatchFixture::OldListing;

const std::string Refused = "  Brak mozliwosci modyfikowania plikow z poprzednich wersji programu!!!!!!\r\n"
                            "  Podaj prawidlowy plik do modyfi!\r\n# 2ZFR\r\n";

Script WithImage(const std::string& Bytes)
{
    Script Setup;
    Setup.input = Answers;
    Setup.files.push_back({"fw.bin", Bytes});
    return Setup;
}

Outcome RunTool(const Script& Setup) { return RunScripted(Setup, [] { RunDialogue(); }); }

// The requests that concern the image and can fail (the hold and the release
// of the signals around the writes cannot).
bool IsFileRequest(const std::string& Line)
{
    return Line.rfind("open ", 0) == 0 || Line.rfind("seek ", 0) == 0 || Line.rfind("close ", 0) == 0 ||
           Line.rfind("read 5 ", 0) == 0 || Line.rfind("write 5 ", 0) == 0 || Line == "lock 5" ||
           Line == "limit" || Line == "flush 5";
}

// The requests of an accepted patch from the check of the file-size limit to
// the flush: the writes are made with the signals held.
Requests LimitSeekWriteFlush(const std::string& Offset, bool WithHold)
{
    Requests Expected = {"limit", "seek 5 " + Offset + " start"};
    if (WithHold)
        Expected.push_back("hold");
    Expected.insert(Expected.end(), 36, "write 5 1");
    if (WithHold)
        Expected.push_back("release");
    Expected.push_back("flush 5");
    return Expected;
}

Requests FileRequests(const Outcome& Done)
{
    Requests Kept;
    for (const std::string& Each : Done.requests)
        if (IsFileRequest(Each))
            Kept.push_back(Each);
    return Kept;
}

// The file requests of a run from the open to the reads of the block at Offset.
Requests OpenSizeSeekRead(const std::string& Offset)
{
    Requests Expected = {"open fw.bin 2", "lock 5", "seek 5 0 current", "seek 5 0 end", "seek 5 0 start",
                         "seek 5 " + Offset + " start"};
    Expected.insert(Expected.end(), 36, "read 5 1");
    return Expected;
}

std::string Report(int Code)
{
    std::string Digits = std::to_string(Code);
    return "Runtime error " + std::string(3 - Digits.size(), '0') + Digits + " at ";
}

TEST(ImagePatchScripted, AcceptedImageIsRewrittenInPlaceAndListed)
{
    Outcome Done = RunTool(WithImage(Head + OldBytes));
    EXPECT_EQ(Done.status, 0);
    EXPECT_EQ(Done.output, Banner + Accepted);
    Requests Expected = OpenSizeSeekRead("20");
    Requests Patch = LimitSeekWriteFlush("20", false);
    Expected.insert(Expected.end(), Patch.begin(), Patch.end());
    Expected.push_back("close 5");
    EXPECT_EQ(FileRequests(Done), Expected);
    ASSERT_EQ(Done.files.size(), 1u);
    EXPECT_EQ(Done.files[0].bytes, Head + NewBytes);
}

// Every request of a typical run with redirected input and output, in order,
// and nothing else: start-up, one full buffer during the first prompt, the one
// read that brings both answers, the patch, the listing handed over as the
// buffer fills, the close, and termination with the rest of the output.
TEST(ImagePatchScripted, TypicalRunMakesOnlyItsOwnRequestsInOrder)
{
    Outcome Done = RunTool(WithImage(Head + OldBytes));
    EXPECT_EQ(Done.status, 0);
    EXPECT_EQ(Done.output, Banner + Accepted);

    // Output sizes: banner 21 + 79 and first prompt 46 fill the first 128
    // bytes before the number is read; 18 + 43 (second prompt) are pending
    // when the image is opened. The listing statements after the writes add
    // 38 + 160 + 17 + 160 + 30 = 405 bytes: three more full buffers before
    // the close, 82 left, and the closing line's 8 make the 90 of the final
    // hand-over.
    ASSERT_EQ(Done.output.size(), size_t{4 * 128 + 90});
    Requests Expected = {"takeover", "isdevice 1", "write 1 128", "read 0 128"};
    Requests Patch = OpenSizeSeekRead("20");
    Expected.insert(Expected.end(), Patch.begin(), Patch.end());
    Patch = LimitSeekWriteFlush("20", true);
    Expected.insert(Expected.end(), Patch.begin(), Patch.end());
    Expected.insert(Expected.end(), 3, "write 1 128");
    Expected.insert(Expected.end(), {"close 5", "write 1 90", "reinstate", "exit 0"});
    EXPECT_EQ(Done.requests, Expected);
    EXPECT_EQ(Done.writes, (std::vector<uint32_t>{128, 128, 128, 128, 90}));
    ASSERT_EQ(Done.files.size(), 1u);
    EXPECT_EQ(Done.files[0].bytes, Head + NewBytes);
}

TEST(ImagePatchScripted, OnAConsoleEveryPieceOfTheListingIsAStatement)
{
    Script Setup = WithImage(Head + OldBytes);
    Setup.outputIsDevice = true;
    Setup.inputIsConsoleLines = true;
    Outcome Done = RunTool(Setup);
    EXPECT_EQ(Done.status, 0);
    EXPECT_EQ(Done.output, Banner + Accepted);

    // Two blanks; per byte the high digit, the low digit with a blank, a
    // further blank; the line end.
    std::vector<std::string> Listing;
    for (int Bytes : {2, 16, 16, 2}) {
        Listing.push_back("write 1 2");
        for (int Each = 0; Each < Bytes; ++Each)
            Listing.insert(Listing.end(), {"write 1 1", "write 1 2", "write 1 1"});
        Listing.push_back("write 1 2");
    }
    Requests Expected = {"write 1 38"};
    Expected.insert(Expected.end(), Listing.begin(), Listing.end());
    Expected.push_back("write 1 17");
    Expected.insert(Expected.end(), Listing.begin(), Listing.end());
    Expected.push_back("write 1 30");
    Expected.push_back("close 5"); // the image is closed after the listings
    Expected.push_back("write 1 8");
    Expected.push_back("write 1 0");
    Requests After;
    bool Written = false;
    for (const std::string& Each : Done.requests) {
        if (Each == "write 5 1")
            Written = true;
        else if (Written && (Each.rfind("write 1 ", 0) == 0 || Each.rfind("close ", 0) == 0))
            After.push_back(Each);
    }
    EXPECT_EQ(After, Expected);
}

TEST(ImagePatchScripted, AnyWrongFrameByteRefusesTheImageUntouched)
{
    struct Case {
        int byte; // 1 to 36
        char value;
    };
    for (Case Wrong : {Case{1, '\x01'}, Case{2, '\xFE'}, Case{35, '\x7F'}, Case{36, '\x01'}}) {
        SCOPED_TRACE(Wrong.byte);
        std::string Image = Head + OldBytes;
        Image[Head.size() + size_t(Wrong.byte) - 1] = Wrong.value;
        Outcome Done = RunTool(WithImage(Image));
        EXPECT_EQ(Done.status, 0);
        EXPECT_EQ(Done.output, Banner + Refused);
        Requests Expected = OpenSizeSeekRead("20");
        Expected.push_back("close 5"); // no second seek, no write
        EXPECT_EQ(FileRequests(Done), Expected);
        ASSERT_EQ(Done.files.size(), 1u);
        EXPECT_EQ(Done.files[0].bytes, Image);
    }
}

TEST(ImagePatchScripted, ShortImageSeeksBeyondTheEndAndFailsAtTheFirstRead)
{
    struct Case {
        uint32_t size;
        const char* offset;
    };
    for (Case Short : {Case{16, "4294967276"}, Case{0, "4294967260"}, Case{35, "4294967295"}}) {
        SCOPED_TRACE(Short.size);
        std::string Image = (Head + OldBytes).substr(0, Short.size);
        Outcome Done = RunTool(WithImage(Image));
        EXPECT_EQ(Done.status, 100);
        EXPECT_EQ(Done.output.substr(0, Banner.size() + 21), Banner + Report(100));
        Requests Expected = OpenSizeSeekRead(Short.offset);
        Expected.resize(Expected.size() - 35); // one read, no close
        EXPECT_EQ(FileRequests(Done), Expected);
        ASSERT_EQ(Done.files.size(), 1u);
        EXPECT_EQ(Done.files[0].bytes, Image);
    }
}

TEST(ImagePatchScripted, ImageOfExactly36BytesIsAllBlock)
{
    Outcome Done = RunTool(WithImage(OldBytes));
    EXPECT_EQ(Done.status, 0);
    EXPECT_EQ(Done.output, Banner + Accepted);
    EXPECT_EQ(FileRequests(Done)[5], "seek 5 0 start");
    ASSERT_EQ(Done.files.size(), 1u);
    EXPECT_EQ(Done.files[0].bytes, NewBytes);
}

TEST(ImagePatchScripted, EveryFailingFileRequestEndsTheRunLeavingWhatWasWritten)
{
    const std::string Image = Head + OldBytes;
    const Outcome Clean = RunTool(WithImage(Image));
    const std::vector<std::string> Counted = CountedRequests(Clean);
    int WritesBefore = 0;
    int FileRequestCount = 0;
    for (uint32_t Nth = 1; Nth <= Counted.size(); ++Nth) {
        const std::string& Request = Counted[Nth - 1];
        if (!IsFileRequest(Request))
            continue;
        ++FileRequestCount;
        bool IsTransfer = Request.rfind("read ", 0) == 0 || Request.rfind("write ", 0) == 0;
        for (FaultKind Kind : {FaultKind::Error, FaultKind::ShortTransfer}) {
            if (Kind == FaultKind::ShortTransfer && !IsTransfer)
                continue;
            SCOPED_TRACE(Request + " as request " + std::to_string(Nth) +
                         (Kind == FaultKind::Error ? ", refused" : ", short"));
            Script Setup = WithImage(Image);
            Setup.faultAt = Nth;
            Setup.fault = Kind;
            Setup.faultCode = 154;
            Outcome Done = RunTool(Setup);
            int Code = Kind == FaultKind::Error ? 154 : Request.rfind("read ", 0) == 0 ? 100 : 101;
            EXPECT_TRUE(Done.faultFired);
            EXPECT_EQ(Done.status, Code);
            // Nothing of the run follows the failing statement but the report.
            size_t ReportAt = Done.output.find("Runtime error ");
            ASSERT_NE(ReportAt, std::string::npos);
            EXPECT_EQ(Done.output.substr(ReportAt, 21), Report(Code));
            EXPECT_EQ(Done.output.size(), ReportAt + 33);
            std::string Expected = Request == "close 5" ? Banner + Accepted.substr(0, Accepted.size() - 8) : Banner;
            EXPECT_EQ(Done.output.substr(0, ReportAt), Expected);
            // The bytes written before the failing one are in place.
            std::string Left = Image;
            Left.replace(Head.size(), size_t(WritesBefore), NewBytes.substr(0, size_t(WritesBefore)));
            ASSERT_EQ(Done.files.size(), 1u);
            EXPECT_EQ(Done.files[0].bytes, Left);
            // The failing request is the last one made to the file.
            Requests Made = FileRequests(Done);
            ASSERT_FALSE(Made.empty());
            EXPECT_EQ(Made.back(), Request);
            EXPECT_EQ(Made.size(), size_t(FileRequestCount));
        }
        if (Request == "write 5 1")
            ++WritesBefore;
    }
    EXPECT_EQ(FileRequestCount, 1 + 1 + 3 + 1 + 36 + 1 + 1 + 36 + 1 + 1);
}

TEST(ImagePatchScripted, FailingListingEndsTheRunWithTheImagePatchedAndOpen)
{
    Script Setup = WithImage(Head + OldBytes);
    Setup.outputIsDevice = true;
    const std::vector<std::string> Counted = CountedRequests(RunTool(Setup));
    uint32_t Nth = 0;
    for (uint32_t Each = 0; Each < Counted.size(); ++Each)
        if (Counted[Each] == "write 1 17") // "  na nastepuj: "
            Nth = Each + 1;
    ASSERT_NE(Nth, 0u);
    Setup.faultAt = Nth;
    Setup.fault = FaultKind::Error;
    Setup.faultCode = 160;
    Outcome Done = RunTool(Setup);
    EXPECT_EQ(Done.status, 160);
    EXPECT_EQ(Done.output.substr(0, Banner.size() + 38 + OldListing.size()),
              Banner + "  Dane: fw.bin zamieniono z zapisu: \r\n" + OldListing);
    EXPECT_EQ(Done.output.substr(Banner.size() + 38 + OldListing.size(), 21), Report(160));
    EXPECT_EQ(FileRequests(Done).back(), "flush 5"); // never closed
    ASSERT_EQ(Done.files.size(), 1u);
    EXPECT_EQ(Done.files[0].bytes, Head + NewBytes);
}

// The limit is asked before the second seek; when the block would pass it,
// nothing is written and the run ends there with 101.
TEST(ImagePatchScripted, FileSizeLimitBeforeTheBlocksEndStopsTheRunBeforeAnyWrite)
{
    const std::string Image = Head + OldBytes;
    for (uint64_t Limit : {uint64_t{20}, uint64_t{55}, uint64_t{56}}) {
        SCOPED_TRACE(Limit);
        Script Setup = WithImage(Image);
        Setup.fileSizeLimit = Limit;
        Outcome Done = RunTool(Setup);
        Requests Expected = OpenSizeSeekRead("20");
        Expected.push_back("limit");
        if (Limit >= Image.size()) {
            EXPECT_EQ(Done.status, 0);
            EXPECT_EQ(Done.files.at(0).bytes, Head + NewBytes);
            continue;
        }
        EXPECT_EQ(Done.status, 101);
        EXPECT_EQ(Done.output.substr(0, Banner.size() + 21), Banner + Report(101));
        EXPECT_EQ(FileRequests(Done), Expected);
        EXPECT_EQ(Done.files.at(0).bytes, Image);
    }
}

} // namespace
