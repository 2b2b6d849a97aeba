// Placeholder until the image patch lands: names and refuses nothing.
#include "patcher/patcher.h"
#include "runtime/failure.h"

uint8_t OpenAccessMode = 2;
void PatchImage(const Text&, const TuningBlock&) { RunError(1); }
void ListBlock(const TuningBlock&) {}
void WriteHexByte(uint8_t) {}
