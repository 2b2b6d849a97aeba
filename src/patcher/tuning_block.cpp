// The 36-byte tuning-word block: each word is RoundToInt32((2^32 / Xtal) x
// factor), the quotient and the product each rounded to an ExtendedReal.
#include "patcher/patcher.h"

namespace {

void AppendWord(uint8_t& Index, TuningWord Word)
{
    // The word passes through a 64-bit integer by exact widening; its four
    // low bytes, most significant first, are the word's pattern.
    int64_t Wide = NarrowToInt64(WidenInt32(Word));
    uint64_t Pattern = static_cast<uint64_t>(Wide);
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        NewBlock.bytes[Index++] = static_cast<uint8_t>(Pattern >> Shift);
}

} // namespace

void BuildNewBlock(ExtendedReal Span, ExtendedReal Xtal)
{
    uint8_t Index = 1;
    NewBlock.bytes[Index++] = 0x00;
    NewBlock.bytes[Index++] = 0xFF;
    for (int Step = 0; Step < 7; ++Step) {
        ExtendedReal Q = Quotient(Span, Xtal);
        ExtendedReal T = Product(Q, WidenInt32(DecadeSteps[Step]));
        AppendWord(Index, RoundToInt32(T));
    }
    ExtendedReal Q = Quotient(Span, Xtal);
    AppendWord(Index, RoundToInt32(Q));
    NewBlock.bytes[Index++] = 0xFF;
    NewBlock.bytes[Index++] = 0x00;
}
