// The frame of a block: the dialogue tests it on the image's old block, the
// commands and the page on every block they read.
#include "patcher/tuning_block.h"

bool HasBlockFrame(const TuningBlock& Block)
{
    return Block.bytes[1] == 0x00 && Block.bytes[2] == 0xFF && Block.bytes[35] == 0xFF &&
           Block.bytes[36] == 0x00;
}
