// The image as the script hands it over (its size and last bytes), the start
// of the arithmetic unit, and the facts about the image every answer begins
// with: size, the block's offset, the four frame bytes, the block.
#include "web/web.h"

#include <initializer_list>

#include "runtime/arithmetic.h"

PageInputRecord PageInput;

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

constexpr const char* ImageStateNames[] = {"empty", "short", "unframed", "framed"};

} // namespace

void PageStart() { StartArithmetic(); }

uint8_t* PageTail() { return PageInput.tail; }

uint8_t* PageText(uint32_t Index) { return PageInput.texts[Index < 2 ? Index : 0]; }

const char* PageResultBytes() { return PageResult.bytes; }

ImageState ReadImageTail(uint32_t Size, uint32_t TailCount, TuningBlock& Block)
{
    if (Size == 0)
        return ImageState::Empty;
    if (Size < TuningBlockSize || TailCount != TuningBlockSize)
        return ImageState::Short;
    BlockFromBytes(PageInput.tail, Block);
    return HasBlockFrame(Block) ? ImageState::Framed : ImageState::Unframed;
}

void PutImageFacts(uint32_t Size, ImageState State, const TuningBlock& Block)
{
    PutInteger("size", Size);
    PutString("image_state", ImageStateNames[static_cast<uint8_t>(State)]);
    PutString("arithmetic", CurrentArithmeticMode == ArithmeticMode::Coprocessor ? "coprocessor" : "software");
    if (State == ImageState::Empty || State == ImageState::Short) {
        PutNull("offset");
        PutNull("frame_bytes");
        PutBoolean("framed", false);
        PutNull("block");
        return;
    }
    PutInteger("offset", Size - TuningBlockSize);
    // Bytes 1, 2, 35 and 36, which carry 00 FF .. FF 00 in a block of this layout.
    char Frame[9];
    uint32_t Length = 0;
    for (uint8_t Index : {uint8_t{1}, uint8_t{2}, uint8_t{35}, uint8_t{36}}) {
        Frame[Length++] = HexDigits[Block.bytes[Index] >> 4];
        Frame[Length++] = HexDigits[Block.bytes[Index] & 0xF];
    }
    Frame[Length] = '\0';
    PutString("frame_bytes", Frame);
    PutBoolean("framed", State == ImageState::Framed);
    PutBlock("block", Block);
}
