// The number reader's properties over arbitrary bytes; see the header. The
// expected consumption is worked out here from the byte classes alone: blanks
// 0x00 to 0x20 but the end mark 0x1A, token bytes 0x21 to 0xFF.
#include "support/number_property.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/arithmetic.h"
#include "runtime/failure.h"
#include "runtime/decimal_to_extended.h"
#include "runtime/text_stream.h"
#include "support/reference_conversion.h"

namespace {

// Checks the decimal conversion directly on the input's bytes, then the number reader on a stream
// of the same bytes. CheckNumberReader swaps in its own read, exit and environment entries of Os
// and starts the arithmetic before either check; a violation in the first skips the second, but
// the table is put back in both cases. The read function takes its bytes from globals that
// CheckReader sets before reading, so only one check can run at a time.
constexpr uint8_t EndMark = 0x1A;
constexpr size_t TokenLimit = 64;

// The stream's source: the bytes, delivered ChunkSize at a time.
const uint8_t* Source;
size_t SourceSize;
size_t Delivered;
uint32_t ChunkSize;

OsError ChunkedRead(OsHandle, uint8_t* Buffer, uint32_t Count, uint32_t& Done)
{
    // Gives the least of what is left, the chunk size and the room asked for. At the end of the
    // bytes this is 0 with a success code.
    size_t Left = SourceSize - Delivered;
    size_t Give = Left < ChunkSize ? Left : ChunkSize;
    if (Give > Count)
        Give = Count;
    std::memcpy(Buffer, Source + Delivered, Give);
    Delivered += Give;
    Done = static_cast<uint32_t>(Give);
    return 0;
}

// The environment of the check: empty, or choosing software arithmetic.
const char* NoEnvironment(const char*) { return nullptr; }
// Answers the same for every name, so it does not matter which variable is asked for.
const char* SoftwareArithmetic(const char*) { return "N"; }

// An exit cannot be handed back as a violation text from here, so the process aborts and the
// failure shows as a crash.
void RunMustNotEnd(uint8_t Status)
{
    std::fprintf(stderr, "the number reader ended the run with status %u\n", Status);
    std::abort();
}

bool IsBlank(uint8_t Byte) { return Byte <= 0x20 && Byte != EndMark; }

bool SameBits(const ExtendedReal& A, const ExtendedReal& B)
{
    // Compared field by field as bits, so zeros of different sign count as different.
    return A.significand == B.significand && A.signExponent == B.signExponent;
}

std::string Hex(const ExtendedReal& Value)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%04X:%016llX", Value.signExponent,
                  static_cast<unsigned long long>(Value.significand));
    return Text;
}

std::string CheckConversion(const uint8_t* Bytes, size_t Size)
{
    const ArithmeticControl Before = GetArithmeticControl();
    const uint32_t Length = static_cast<uint32_t>(Size);
    ExtendedReal First{}, Second{};
    uint32_t FirstLeft = 0, SecondLeft = 0;
    bool FirstOk = DecimalToExtended(Bytes, Length, First, FirstLeft);
    if (GetArithmeticControl() != Before)
        return "the conversion left the control setting changed";
    if (GetArithmeticFlags() != 0)
        return "the conversion left flags raised";
    // The same token again: a different answer would mean that the first conversion left something
    // behind.
    bool SecondOk = DecimalToExtended(Bytes, Length, Second, SecondLeft);
    if (FirstOk != SecondOk || (FirstOk && (!SameBits(First, Second) || FirstLeft != SecondLeft)))
        return "the conversion gave two answers: " + Hex(First) + " and " + Hex(Second);
    if (FirstOk && FirstLeft > Length)
        return "the conversion left more than the token over";
    // The conversion as its definition gives it, worked out in exact arithmetic.
    ExtendedReal Expected{};
    uint32_t ExpectedLeft = 0;
    bool ExpectedOk = ReferenceDecimalToExtended(Bytes, Length, CurrentArithmeticMode, Expected, ExpectedLeft);
    // The leftover must agree even when the conversion fails; the value is compared only when it
    // succeeds.
    if (ExpectedOk != FirstOk || ExpectedLeft != FirstLeft || (FirstOk && !SameBits(First, Expected)))
        return "the conversion differs from its definition: " + Hex(First) + " and " + Hex(Expected);
    return "";
}

std::string CheckReader(const uint8_t* Bytes, size_t Size, uint32_t Chunk)
{
    // Where the reader must stop: after the blanks and the token, then after
    // the line end (or before an end mark).
    size_t TokenAt = 0;
    while (TokenAt < Size && IsBlank(Bytes[TokenAt]))
        ++TokenAt;
    size_t TokenEnd = TokenAt;
    // The end mark 0x1A is not above 0x20 and so ends a token, yet it is no blank, so it also
    // stops the skipping above and leaves an empty token. Bytes beyond the 64th stay for the line
    // discard.
    while (TokenEnd < Size && TokenEnd - TokenAt < TokenLimit && Bytes[TokenEnd] > 0x20)
        ++TokenEnd;
    size_t LineEnd = TokenEnd;
    // Only a carriage return ends the line, together with a line feed right after it; a line feed
    // alone is passed over. For "12 x\r\n7" the token ends at 2 and the line at 6.
    while (LineEnd < Size && Bytes[LineEnd] != EndMark) {
        if (Bytes[LineEnd++] == '\r') {
            if (LineEnd < Size && Bytes[LineEnd] == '\n')
                ++LineEnd;
            break;
        }
    }

    Source = Bytes;
    SourceSize = Size;
    Delivered = 0;
    ChunkSize = Chunk;
    TextStream Stream{};
    Stream.handle = 0;
    Stream.mode = StreamMode::Reading;
    PendingIoError = 0;
    // Bytes consumed, whatever the chunk size: those delivered less those still unread in the
    // buffer. With 10 delivered and 6 unread, 4 were taken.
    auto Taken = [&Stream] { return Delivered - (Stream.end - Stream.position); };

    const ExtendedReal Value = ReadNumber(Stream);
    // Checked before Taken is used, whose subtraction needs the position not to lie past the end.
    if (Stream.position > Stream.end || Stream.end > TextStreamBufferSize)
        return "the stream's indices are out of order";
    if (Taken() != TokenEnd)
        return "the number took " + std::to_string(Taken()) + " bytes, not " + std::to_string(TokenEnd);
    const ExtendedReal Zero{};
    if (TokenEnd == TokenAt) {
        if (PendingIoError != 0 || !SameBits(Value, Zero))
            return "no token, yet not 0.0 without failure";
    } else {
        ExtendedReal Converted{};
        uint32_t Left = 0;
        bool Ok = DecimalToExtended(Bytes + TokenAt, static_cast<uint32_t>(TokenEnd - TokenAt), Converted, Left);
        // A token converted only in part is refused as well, so leftover bytes count like a failed
        // conversion.
        if (!Ok || Left != 0) {
            if (PendingIoError != 106 || !SameBits(Value, Zero))
                return "a refused token, yet not 106 and 0.0";
        } else if (PendingIoError != 0 || !SameBits(Value, Converted)) {
            return "the number read is " + Hex(Value) + ", its token converts to " + Hex(Converted);
        }
    }
    // Noted before SkipLine runs, so that the outcome of ReadNumber alone decides what the discard
    // may take: the rest of the line after success, nothing after a refusal.
    const bool Refused = PendingIoError != 0;
    SkipLine(Stream);
    if (!Refused && Taken() != LineEnd)
        return "the line discard took up to " + std::to_string(Taken()) + ", not " + std::to_string(LineEnd);
    if (Refused && Taken() != TokenEnd)
        return "the line discard read on after a failure";
    return "";
}

} // namespace

std::string CheckNumberReader(const uint8_t* Data, size_t Size)
{
    // Without byte 0 there are no options to read, and nothing to check.
    if (Size == 0)
        return "";
    const PlatformTable Saved = Os;
    Os.read = ChunkedRead;
    Os.exit = RunMustNotEnd;
    // Has to be in place before StartArithmetic, since the choice of arithmetic is made through
    // the environment.
    Os.environmentValue = (Data[0] & 0x80) != 0 ? SoftwareArithmetic : NoEnvironment;
    StartArithmetic();
    std::string Violation = CheckConversion(Data + 1, Size - 1);
    // The added 1 keeps a chunk from being empty, which would look like the end of the input. A
    // first byte of 0x8F means software arithmetic and reads of 16 bytes.
    if (Violation.empty())
        Violation = CheckReader(Data + 1, Size - 1, 1 + (Data[0] & 0x7F));
    ReinstateArithmetic();
    PendingIoError = 0;
    Os = Saved;
    return Violation;
}
