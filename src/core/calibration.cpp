// The crystal from several measurements, and its uncertainty. Each
// measurement says measured_i = Xtal x increment_i / 2^32 up to its counter's
// resolution r_i; the estimate is the weighted least-squares one,
//   Xtal = 2^32 x sum(m_i x inc_i / r_i^2) / sum(inc_i^2 / r_i^2),
// which for one measurement is 2^32 x m / inc, computed then exactly as the
// single calibration always was: (m x 2^32) / inc. The uncertainty is the
// most the estimate moves when every measurement is off by half its
// resolution in the direction that moves it most:
//   2^32 x sum(inc_i x r_i / 2 / r_i^2) / sum(inc_i^2 / r_i^2).
// Every operation is rounded in the mode in force under the setting in force.
#include "core/report.h"

#include "core/decimal_text.h"

namespace {

// The operations in the mode in force; the first unmasked flag is kept.
struct Steps {
    ArithmeticEngine engine;
    ArithmeticControl control;
    ArithmeticFlags failed;

    ExtendedReal note(RealOutcome Done)
    {
        if (failed == 0)
            failed = UnmaskedBy(control, Done.flags);
        return Done.value;
    }
    ExtendedReal sum(ExtendedReal A, ExtendedReal B) { return note(EngineSum(engine, A, B, control)); }
    ExtendedReal product(ExtendedReal A, ExtendedReal B) { return note(EngineProduct(engine, A, B, control)); }
    ExtendedReal quotient(ExtendedReal A, ExtendedReal B) { return note(EngineQuotient(engine, A, B, control)); }
};

ExtendedReal Magnitude(ExtendedReal X)
{
    X.signExponent &= 0x7FFF;
    return X;
}

// A <= B for finite values of the same sign or zero, compared exactly.
bool IsAtMost(ExtendedReal A, ExtendedReal B)
{
    uint16_t ExponentA = A.signExponent & 0x7FFF, ExponentB = B.signExponent & 0x7FFF;
    if (ExponentA != ExponentB)
        return ExponentA < ExponentB;
    return A.significand <= B.significand;
}

// 10^Power (Power from -30 to 30), rounded on the coprocessor's engine.
ExtendedReal TenTo(int32_t Power)
{
    ExtendedReal Value = WidenInt32(1);
    int32_t Count = Power < 0 ? -Power : Power;
    for (int32_t Each = 0; Each < Count; ++Each)
        Value = Power < 0 ? EngineQuotient(ArithmeticEngine::Coprocessor, Value, WidenInt32(10), ControlWordCoprocessor).value
                          : EngineProduct(ArithmeticEngine::Coprocessor, Value, WidenInt32(10), ControlWordCoprocessor).value;
    return Value;
}

} // namespace

bool ResolutionOfText(const uint8_t* Bytes, uint32_t Length, ExtendedReal& Resolution)
{
    int32_t Power = 0;
    if (!ResolutionPowerOfText(Bytes, Length, Power))
        return false;
    Resolution = TenTo(Power);
    return true;
}

bool ResolutionPowerOfText(const uint8_t* Bytes, uint32_t Length, int32_t& Power)
{
    ExtendedReal Value{};
    if (ReadNumberOperand(Bytes, Length, Value) != NumberText::Number)
        return false;
    // The digits after the point, and the exponent (decimal, or "$" hex).
    int32_t Decimals = 0, Exponent = 0;
    bool IsAfterPoint = false, IsExponent = false, IsHexExponent = false, IsNegativeExponent = false;
    for (uint32_t At = 0; At < Length; ++At) {
        uint8_t Byte = Bytes[At];
        if (IsExponent) {
            if (Byte == '-')
                IsNegativeExponent = true;
            else if (Byte == '$')
                IsHexExponent = true;
            else if (HexDigitValue(Byte) >= 0 && (IsHexExponent || (Byte >= '0' && Byte <= '9')) && Exponent < 100000)
                Exponent = Exponent * (IsHexExponent ? 16 : 10) + HexDigitValue(Byte);
            continue;
        }
        if (Byte == '.')
            IsAfterPoint = true;
        else if (Byte == 'e' || Byte == 'E')
            IsExponent = true;
        else if (Byte >= '0' && Byte <= '9' && IsAfterPoint)
            ++Decimals;
    }
    Power = (IsNegativeExponent ? -Exponent : Exponent) - Decimals;
    return Power >= -30 && Power <= 30;
}

FailureCode EstimateCrystal(const BlockWords& Words, PatchPlan& Plan)
{
    Steps Ops{EngineOfMode(), GetArithmeticControl(), 0};
    const ExtendedReal Half = {uint64_t{1} << 63, 0x3FFF - 1};
    ExtendedReal Numerator = WidenInt32(0), Denominator = WidenInt32(0), Spread = WidenInt32(0);
    for (uint8_t At = 0; At < Plan.measurementCount; ++At) {
        const Measurement& Each = Plan.measurements[At];
        Plan.increments[At] = CalibrationIncrement(Words, Each.setHz);
        ExtendedReal Increment = WidenInt64(Plan.increments[At]);
        ExtendedReal Weight = Ops.quotient(WidenInt32(1), Ops.product(Each.resolution, Each.resolution));
        Numerator = Ops.sum(Numerator, Ops.product(Ops.product(Each.measured, Increment), Weight));
        Denominator = Ops.sum(Denominator, Ops.product(Ops.product(Increment, Increment), Weight));
        Spread = Ops.sum(Spread, Ops.product(Ops.product(Magnitude(Increment), Ops.product(Each.resolution, Half)), Weight));
    }
    Plan.setHz = Plan.measurements[0].setHz;
    Plan.measured = Plan.measurements[0].measured;
    Plan.increment = Plan.increments[0];
    if (Plan.measurementCount == 1) {
        if (FailureCode Code = CalibratedCrystal(Words, Plan.setHz, Plan.measured, Plan.crystal))
            return Code;
    } else {
        Plan.crystal = Ops.product(PhaseSpanValue, Ops.quotient(Numerator, Denominator));
    }
    Plan.uncertaintyHz = Ops.product(PhaseSpanValue, Ops.quotient(Spread, Denominator));
    Plan.uncertaintyPpm = Ops.product(Ops.quotient(Plan.uncertaintyHz, Magnitude(Plan.crystal)), WidenInt32(1000000));
    return Ops.failed != 0 ? ArithmeticFailureCode(Ops.failed) : 0;
}

bool IsWithin(ExtendedReal Difference, ExtendedReal Bound) { return IsAtMost(Magnitude(Difference), Bound); }
