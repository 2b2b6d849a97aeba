// A block's frame and words: the dialogue tests the frame of the image's old
// block, the commands and the page read every block they are given.
#include "core/block/block.h"

bool HasBlockFrame(const TuningBlock& Block)
{
    return Block.bytes[1] == 0x00 && Block.bytes[2] == 0xFF && Block.bytes[35] == 0xFF &&
           Block.bytes[36] == 0x00;
}

void BlockFromBytes(const uint8_t* Bytes, TuningBlock& Block)
{
    Block.bytes[0] = 0;
    for (uint8_t Each = 1; Each <= TuningBlockSize; ++Each)
        Block.bytes[Each] = Bytes[Each - 1];
}

void DecodeWords(const TuningBlock& Block, BlockWords& Words)
{
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        uint32_t Pattern = 0;
        for (uint8_t Each = 0; Each < 4; ++Each)
            Pattern = (Pattern << 8) | Block.bytes[3 + 4 * Step + Each];
        Words[Step] = static_cast<TuningWord>(Pattern);
    }
}
