// The frame of a block: the dialogue tests it on the image's old block, the
// commands on every block they read. A file of its own, apart from the code
// only the commands run.
#include "patcher/core.h"

bool HasBlockFrame(const TuningBlock& Block)
{
    return Block.bytes[1] == 0x00 && Block.bytes[2] == 0xFF && Block.bytes[35] == 0xFF &&
           Block.bytes[36] == 0x00;
}
