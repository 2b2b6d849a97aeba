// A new block written into an Intel HEX image's lines: for each line with a
// changed byte, its digits from the first changed one to the checksum, the
// changed bytes and the checksum in the line's case, the others as they are;
// then the same as one span over the kept text.
#include "core/intel_hex.h"

#include <cstring>

#include "runtime/hex_digit.h"

namespace {

void PutDigits(uint8_t Value, bool IsLowerCase, uint8_t* Out)
{
    uint8_t Shift = IsLowerCase ? 'a' - 'A' : 0;
    uint8_t High = static_cast<uint8_t>(HexDigits[Value >> 4]);
    uint8_t Low = static_cast<uint8_t>(HexDigits[Value & 0x0F]);
    Out[0] = static_cast<uint8_t>(High >= 'A' ? High + Shift : High);
    Out[1] = static_cast<uint8_t>(Low >= 'A' ? Low + Shift : Low);
}

// The patch of one line, when some of its bytes change.
void PatchLine(const HexImage& Image, const TuningBlock& Block, uint8_t LineIndex, HexRewrite& Rewrite)
{
    const HexBlockLine& Line = Image.lines[LineIndex];
    uint8_t FirstChanged = 0;
    uint8_t Sum = Line.sum;
    for (uint8_t Number = 1; Number <= TuningBlockSize; ++Number) {
        if (Image.bytes[Number].line != LineIndex)
            continue;
        Sum = static_cast<uint8_t>(Sum - Image.block.bytes[Number] + Block.bytes[Number]);
        if (FirstChanged == 0 && Block.bytes[Number] != Image.block.bytes[Number])
            FirstChanged = Number;
    }
    if (FirstChanged == 0)
        return;
    HexPatch& Patch = Rewrite.patches[Rewrite.patchCount++];
    Patch.offset = Image.bytes[FirstChanged].digitOffset;
    // The line's block bytes end at its checksum, so from the first changed
    // one on every byte of the line is the block's.
    for (uint8_t Number = FirstChanged; Number <= TuningBlockSize && Image.bytes[Number].line == LineIndex; ++Number) {
        const HexBlockByte& Old = Image.bytes[Number];
        uint8_t* Original = Patch.original + Patch.length;
        uint8_t* New = Patch.bytes + Patch.length;
        Original[0] = Old.digits[0];
        Original[1] = Old.digits[1];
        if (Block.bytes[Number] == Image.block.bytes[Number])
            std::memcpy(New, Original, 2);
        else
            PutDigits(Block.bytes[Number], Line.isLowerCase, New);
        Patch.length = static_cast<uint8_t>(Patch.length + 2);
    }
    uint8_t* Original = Patch.original + Patch.length;
    uint8_t* New = Patch.bytes + Patch.length;
    Original[0] = Line.checksumDigits[0];
    Original[1] = Line.checksumDigits[1];
    if (Sum == Line.sum)
        std::memcpy(New, Original, 2);
    else
        PutDigits(static_cast<uint8_t>(0 - Sum), Line.isLowerCase, New);
    Patch.length = static_cast<uint8_t>(Patch.length + 2);
}

} // namespace

void RewriteHexBlock(const HexImage& Image, const TuningBlock& Block, HexRewrite& Rewrite)
{
    std::memset(&Rewrite, 0, sizeof Rewrite);
    for (uint8_t Line = 0; Line < Image.lineCount; ++Line)
        PatchLine(Image, Block, Line, Rewrite);
    if (Rewrite.patchCount == 0 || !Image.hasText)
        return;
    const HexPatch& First = Rewrite.patches[0];
    const HexPatch& Last = Rewrite.patches[Rewrite.patchCount - 1];
    uint64_t End = Last.offset + Last.length;
    if (First.offset < Image.textOffset || End > Image.textOffset + Image.textLength)
        return;
    Rewrite.hasSpan = true;
    Rewrite.spanOffset = First.offset;
    Rewrite.spanLength = static_cast<uint16_t>(End - First.offset);
    std::memcpy(Rewrite.span, Image.text + (First.offset - Image.textOffset), Rewrite.spanLength);
    for (uint8_t Each = 0; Each < Rewrite.patchCount; ++Each) {
        const HexPatch& Patch = Rewrite.patches[Each];
        std::memcpy(Rewrite.span + (Patch.offset - First.offset), Patch.bytes, Patch.length);
    }
}
