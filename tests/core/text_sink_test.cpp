// The writer's pieces over a small buffer: every byte arrives once and in
// order, a buffer is handed over only when full and a byte is still to be
// written, and a sink without a hand-over keeps what fits and marks the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_sink.h"

namespace {

// What the hand-overs of the sink under test received, each on its own.
std::vector<std::string> HandedOver;

void Collect(TextSink& Sink)
{
    HandedOver.emplace_back(reinterpret_cast<const char*>(Sink.bytes), Sink.length);
    Sink.length = 0;
}

std::string Joined(const TextSink& Sink)
{
    std::string All;
    for (const std::string& Each : HandedOver)
        All += Each;
    return All + std::string(reinterpret_cast<const char*>(Sink.bytes), Sink.length);
}

// One piece written after Before bytes, and all that should have arrived.
struct PieceCase {
    const char* name;
    uint32_t before;
    void (*write)(TextSink& Out);
    const char* written;
};

const uint8_t Block[] = {0x00, 0xFF, 0x14, 0x7A, 0xE1, 0x48, 0x02, 0x0C, 0x49, 0xBA, 0x00, 0x34,
                         0x6D, 0xC6, 0x00, 0x05, 0x3E, 0x2D, 0x00, 0x00, 0x86, 0x38, 0x00, 0x00,
                         0x0D, 0x6C, 0x00, 0x00, 0x01, 0x58, 0x00, 0x00, 0x00, 0x22, 0xFF, 0x00};

const PieceCase Pieces[] = {
    // texts shorter than the buffer, filling it exactly, and longer
    {"short text", 3, [](TextSink& Out) { Put(Out, "ab"); }, "ab"},
    {"text that fills the buffer", 0, [](TextSink& Out) { Put(Out, "abcdefg"); }, "abcdefg"},
    {"text over three buffers", 5, [](TextSink& Out) { Put(Out, "0123456789abcdefghij"); }, "0123456789abcdefghij"},
    {"empty text", 7, [](TextSink& Out) { Put(Out, ""); }, ""},
    // padding: none, a few blanks, more blanks than one run of them
    {"padding to no width", 2, [](TextSink& Out) { PutPadded(Out, "word", 2); }, "word"},
    {"padding across a hand-over", 4, [](TextSink& Out) { PutPadded(Out, "ab", 6); }, "ab    "},
    {"padding longer than a run of blanks", 1,
     [](TextSink& Out) { PutPadded(Out, "x", 41); }, "x                                        "},
    // hexadecimal bytes, spaced and not, more than one piece's worth
    {"spaced bytes", 6, [](TextSink& Out) { PutHexBytes(Out, Block, 4, true); }, "00 FF 14 7A"},
    {"a whole block", 3, [](TextSink& Out) { PutHexBytes(Out, Block, 36, false); },
     "00FF147AE148020C49BA00346DC600053E2D0000863800000D6C0000015800000022FF00"},
    {"a whole block spaced", 0, [](TextSink& Out) { PutHexBytes(Out, Block, 36, true); },
     "00 FF 14 7A E1 48 02 0C 49 BA 00 34 6D C6 00 05 3E 2D 00 00 86 38 00 00 0D 6C 00 00 01 58 00 00 00 22 FF 00"},
    {"no bytes", 2, [](TextSink& Out) { PutHexBytes(Out, Block, 0, true); }, ""},
};

TEST(TextSink, HandsOverOnlyFullBuffersAndLosesNoByte)
{
    for (const PieceCase& Case : Pieces) {
        uint8_t Buffer[7];
        TextSink Out{Buffer, sizeof Buffer, 0, Collect, 1, 0, false};
        HandedOver.clear();
        std::string Expected(Case.before, ' ');
        PutPadded(Out, "", Case.before);
        Expected += Case.written;
        Case.write(Out);
        EXPECT_EQ(Joined(Out), Expected) << Case.name;
        for (const std::string& Each : HandedOver)
            EXPECT_EQ(Each.size(), sizeof Buffer) << Case.name;
        // The last byte stays in the buffer: nothing is handed over early.
        EXPECT_EQ(Out.length == 0, Expected.empty()) << Case.name;
        EXPECT_FALSE(Out.isOverflowed) << Case.name;
    }
}

TEST(TextSink, WithoutAHandOverKeepsWhatFitsAndMarksTheRest)
{
    for (const PieceCase& Case : Pieces) {
        uint8_t Buffer[7];
        TextSink Out{Buffer, sizeof Buffer, 0, nullptr, 1, 0, false};
        std::string Expected(Case.before, ' ');
        PutPadded(Out, "", Case.before);
        Expected += Case.written;
        Case.write(Out);
        const uint32_t Kept = Expected.size() < sizeof Buffer ? static_cast<uint32_t>(Expected.size()) : sizeof Buffer;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer), Out.length), Expected.substr(0, Kept)) << Case.name;
        EXPECT_EQ(Out.isOverflowed, Expected.size() > sizeof Buffer) << Case.name;
    }
}

} // namespace
