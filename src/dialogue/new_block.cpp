// The 36-byte tuning-word block: each word is RoundToInt32((2^32 / Xtal) x
// factor), the quotient and the product each rounded to an ExtendedReal, on
// the checked operations: the first failing step ends the run where it is.
#include "core/block/block_steps.h"
#include "dialogue/dialogue.h"

namespace {

struct CheckedSteps {
    ExtendedReal quotient(ExtendedReal A, ExtendedReal B) { return Quotient(A, B); }
    ExtendedReal product(ExtendedReal A, ExtendedReal B) { return Product(A, B); }
    TuningWord roundToInt32(ExtendedReal X) { return RoundToInt32(X); }
    bool failed() const { return false; } // a failing step never returns
};

} // namespace

void BuildNewBlock(ExtendedReal Span, ExtendedReal Xtal)
{
    CheckedSteps Ops;
    FillTuningBlock(Ops, Span, Xtal, NewBlock);
}
