// The crystal from several measurements, and its uncertainty. Each
// measurement says measured_i = Xtal x increment_i / 2^32 up to its counter's
// resolution r_i; the estimate is the weighted least-squares one,
//   Xtal = 2^32 x sum(m_i x inc_i / r_i^2) / sum(inc_i^2 / r_i^2),
// which for one measurement is 2^32 x m / inc, computed then exactly as the
// single calibration always was: (m x 2^32) / inc. The uncertainty is the
// most the estimate moves when every measurement is off by half its
// resolution in the direction that moves it most:
//   2^32 x sum(inc_i x r_i / 2 / r_i^2) / sum(inc_i^2 / r_i^2).
// The counter's timebase, off by at most t ppm, moves every reading alike by
// up to t ppm and the estimate with them: |Xtal| x t / 10^6, added to the
// part from the resolutions (both are bounds, not standard deviations).
// Every operation is rounded in the mode in force under the setting in force.
#include "core/report.h"

#include "core/decimal_text.h"
#include "core/real_steps.h"

namespace {

// A <= B for finite values of the same sign or zero, compared exactly.
bool IsAtMost(const ExtendedReal& A, const ExtendedReal& B)
{
    uint16_t ExponentA = A.signExponent & 0x7FFF, ExponentB = B.signExponent & 0x7FFF;
    if (ExponentA != ExponentB)
        return ExponentA < ExponentB;
    return A.significand <= B.significand;
}

} // namespace

FailureCode EstimateCrystal(const BlockWords& Words, PatchPlan& Plan)
{
    RealSteps Ops = StepsInForce();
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
    const ExtendedReal Million = WidenInt32(1000000);
    Plan.resolutionPartHz = Ops.product(PhaseSpanValue, Ops.quotient(Spread, Denominator));
    Plan.timebasePartHz = WidenInt32(0);
    if (Plan.hasTimebase)
        Plan.timebasePartHz = Ops.quotient(Ops.product(Magnitude(Plan.crystal), Plan.timebasePpm), Million);
    Plan.uncertaintyHz = Ops.sum(Plan.resolutionPartHz, Plan.timebasePartHz);
    Plan.uncertaintyPpm = Ops.product(Ops.quotient(Plan.uncertaintyHz, Magnitude(Plan.crystal)), Million);
    if (Ops.failed != 0)
        return ArithmeticFailureCode(Ops.failed);
    return Plan.measurementCount > 1 ? FitReadings(Plan) : 0;
}

bool IsWithin(const ExtendedReal& Difference, const ExtendedReal& Bound) { return IsAtMost(Magnitude(Difference), Bound); }
