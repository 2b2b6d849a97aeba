// The steps of the tuning-word block, written once over a set of operations:
// the dialogue's checked operations (which end the run on failure) and the
// core's engine calls (which hand the failure back) run the very same
// sequence, so the two cannot build different blocks.
#pragma once

#include "patcher/patcher.h"

// Steps provides quotient, product and roundToInt32 over ExtendedReal, and
// failed(), true once a step has failed (then the fill stops at once).
// Fills Block from byte 1 to 36: for each of the first seven factors
// RoundToInt32((Span / Xtal) x factor), for the last RoundToInt32(Span /
// Xtal), each word's four bytes most significant first. False when a step
// failed.
template <typename Steps>
bool FillTuningBlock(Steps& Ops, ExtendedReal Span, ExtendedReal Xtal, TuningBlock& Block)
{
    uint8_t Index = 1;
    // The word passes through a 64-bit integer by exact widening; its four
    // low bytes, most significant first, are the word's pattern.
    auto AppendWord = [&Block, &Index](TuningWord Word) {
        int64_t Wide = NarrowToInt64(WidenInt32(Word));
        uint64_t Pattern = static_cast<uint64_t>(Wide);
        for (int Shift = 24; Shift >= 0; Shift -= 8)
            Block.bytes[Index++] = static_cast<uint8_t>(Pattern >> Shift);
    };
    Block.bytes[Index++] = 0x00;
    Block.bytes[Index++] = 0xFF;
    for (int Step = 0; Step < 7; ++Step) {
        ExtendedReal Q = Ops.quotient(Span, Xtal);
        if (Ops.failed())
            return false;
        ExtendedReal T = Ops.product(Q, WidenInt32(DecadeSteps[Step]));
        if (Ops.failed())
            return false;
        TuningWord Word = Ops.roundToInt32(T);
        if (Ops.failed())
            return false;
        AppendWord(Word);
    }
    ExtendedReal Q = Ops.quotient(Span, Xtal);
    if (Ops.failed())
        return false;
    TuningWord Word = Ops.roundToInt32(Q);
    if (Ops.failed())
        return false;
    AppendWord(Word);
    Block.bytes[Index++] = 0xFF;
    Block.bytes[Index++] = 0x00;
    return true;
}
