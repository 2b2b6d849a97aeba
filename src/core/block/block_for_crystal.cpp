// The block for a crystal with its failure handed back: the dialogue's steps
// (FillTuningBlock) on engine calls, each call's flags tested against the
// masks of the setting, so that a step that would end the dialogue's run
// stops the computation and names the code instead.
#include "core/block/block_steps.h"

namespace {

// One operation at a time on Engine under Control; the flags raised whose
// masks are clear, the denormal flag left out, mark the failure.
struct EngineSteps {
    ArithmeticEngine engine;
    ArithmeticControl control;
    ArithmeticFlags unmasked;

    void note(ArithmeticFlags Raised) { unmasked = UnmaskedBy(control, Raised); }
    ExtendedReal quotient(ExtendedReal A, ExtendedReal B)
    {
        RealOutcome Done = EngineQuotient(engine, A, B, control);
        note(Done.flags);
        return Done.value;
    }
    ExtendedReal product(ExtendedReal A, ExtendedReal B)
    {
        RealOutcome Done = EngineProduct(engine, A, B, control);
        note(Done.flags);
        return Done.value;
    }
    TuningWord roundToInt32(ExtendedReal X)
    {
        IntegerOutcome Done = EngineRoundToInt32(engine, X, control);
        note(Done.flags);
        return static_cast<TuningWord>(Done.value);
    }
    bool failed() const { return unmasked != 0; }
};

} // namespace

FailureCode StepWordOn(ArithmeticEngine Engine, ArithmeticControl Control, uint8_t Step, ExtendedReal Xtal,
                       TuningWord& Word)
{
    EngineSteps Ops{Engine, Control, 0};
    Word = 0;
    if (StepWord(Ops, PhaseSpanValue, Xtal, Step, Word))
        return 0;
    Word = 0;
    return ArithmeticFailureCode(Ops.unmasked);
}

FailureCode BlockForCrystalOn(ArithmeticEngine Engine, ArithmeticControl Control, ExtendedReal Xtal,
                              TuningBlock& Block)
{
    EngineSteps Ops{Engine, Control, 0};
    if (FillTuningBlock(Ops, PhaseSpanValue, Xtal, Block))
        return 0;
    return ArithmeticFailureCode(Ops.unmasked);
}

FailureCode BlockForCrystal(ExtendedReal Xtal, TuningBlock& Block)
{
    return BlockForCrystalOn(EngineOfMode(), GetArithmeticControl(), Xtal, Block);
}
