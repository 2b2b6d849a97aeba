// The steps of the tuning-word block, written once over a set of operations:
// the dialogue's checked operations (which end the run on failure), the
// core's engine calls (which hand the failure back) and the search for the
// crystals a word allows all run the very same sequence, so none of them can
// compute a different word.
#pragma once

#include "core/block/block.h"

// Steps provides quotient, product and roundToInt32 over ExtendedReal, and
// failed(), true once a step has failed.

// The word of step Step (0 = 10 MHz .. 7 = 1 Hz): RoundToInt32((Span / Xtal)
// x factor) for the first seven, RoundToInt32(Span / Xtal) for the last. False
// when an operation failed (Word is then unspecified).
template <typename Steps>
bool StepWord(Steps& Ops, ExtendedReal Span, ExtendedReal Xtal, uint8_t Step, TuningWord& Word)
{
    ExtendedReal T = Ops.quotient(Span, Xtal);
    if (Ops.failed())
        return false;
    if (Step < StepCount - 1) {
        T = Ops.product(T, WidenInt32(DecadeSteps[Step]));
        if (Ops.failed())
            return false;
    }
    Word = Ops.roundToInt32(T);
    return !Ops.failed();
}

// Fills Block from byte 1 to 36: 00 FF, the eight words in step order, each
// word's four bytes most significant first, FF 00. False when a step failed
// (then the fill stops at once).
template <typename Steps>
bool FillTuningBlock(Steps& Ops, ExtendedReal Span, ExtendedReal Xtal, TuningBlock& Block)
{
    uint8_t Index = 1;
    Block.bytes[Index++] = 0x00;
    Block.bytes[Index++] = 0xFF;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        TuningWord Word = 0;
        if (!StepWord(Ops, Span, Xtal, Step, Word))
            return false;
        // The word passes through a 64-bit integer by exact widening; its
        // four low bytes, most significant first, are the word's pattern.
        int64_t Wide = NarrowToInt64(WidenInt32(Word));
        uint64_t Pattern = static_cast<uint64_t>(Wide);
        for (int Shift = 24; Shift >= 0; Shift -= 8)
            Block.bytes[Index++] = static_cast<uint8_t>(Pattern >> Shift);
    }
    Block.bytes[Index++] = 0xFF;
    Block.bytes[Index++] = 0x00;
    return true;
}
