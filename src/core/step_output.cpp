// What the generator puts out for a step, and the calibration from a
// measurement: the increment the generator added for the frequency it was
// set to, and the crystal that makes that increment give the measured one.
#include "core/core.h"

namespace {

// One rounded operation on the floating-point unit, every flag masked.
ExtendedReal UnitProduct(const ExtendedReal& A, const ExtendedReal& B)
{
    return EngineProduct(ArithmeticEngine::Coprocessor, A, B, ControlWordCoprocessor).value;
}
ExtendedReal UnitQuotient(const ExtendedReal& A, const ExtendedReal& B)
{
    return EngineQuotient(ArithmeticEngine::Coprocessor, A, B, ControlWordCoprocessor).value;
}
ExtendedReal UnitSum(const ExtendedReal& A, const ExtendedReal& B)
{
    return EngineSum(ArithmeticEngine::Coprocessor, A, B, ControlWordCoprocessor).value;
}

} // namespace

ExtendedReal DeviationPpm(const ExtendedReal& Value, const ExtendedReal& Reference)
{
    ExtendedReal Difference = UnitSum(Value, Negate(Reference));
    return UnitProduct(UnitQuotient(Difference, Reference), WidenInt32(1000000));
}

StepOutput OutputFrequency(uint8_t Step, TuningWord Word, const ExtendedReal& Xtal)
{
    StepOutput Output{};
    Output.hz = UnitQuotient(UnitProduct(WidenInt32(Word), Xtal), PhaseSpanValue);
    Output.errorPpm = DeviationPpm(Output.hz, WidenInt32(DecadeSteps[Step]));
    return Output;
}

int64_t CalibrationIncrement(const BlockWords& Words, int32_t SetHz)
{
    int64_t Increment = 0;
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        int64_t Digit = SetHz / DecadeSteps[Step] % 10;
        Increment += Digit * Words[Step];
    }
    return Increment;
}

FailureCode CalibratedCrystal(const BlockWords& Words, int32_t SetHz, const ExtendedReal& MeasuredHz, ExtendedReal& Xtal)
{
    const ArithmeticEngine Engine = EngineOfMode();
    const ArithmeticControl Control = GetArithmeticControl();
    Xtal = ExtendedReal{};
    RealOutcome Scaled = EngineProduct(Engine, MeasuredHz, PhaseSpanValue, Control);
    if (ArithmeticFlags Failed = UnmaskedBy(Control, Scaled.flags))
        return ArithmeticFailureCode(Failed);
    RealOutcome Found = EngineQuotient(Engine, Scaled.value, WidenInt64(CalibrationIncrement(Words, SetHz)), Control);
    if (ArithmeticFlags Failed = UnmaskedBy(Control, Found.flags))
        return ArithmeticFailureCode(Failed);
    Xtal = Found.value;
    return 0;
}
