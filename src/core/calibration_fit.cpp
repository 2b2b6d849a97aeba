// How each reading of a calibration fits the estimate, and whether the
// readings agree. A counter's reading is off by at most half its resolution,
// so each reading allows the crystals 2^32 x (measured +- resolution / 2) /
// increment: an interval around the crystal it alone implies. The readings
// agree when their intervals share a crystal, i.e. the highest lower end is
// at most the lowest upper end. The counter's timebase is no part of this: it
// moves every reading by the same fraction and cannot make them disagree.
// When they do not agree, the reading named is, of those whose removal lets
// the others agree (else of all), the one whose interval lies farthest from
// the others' common interval (or from the gap between their crossed ends),
// in units of its own half-width; the first of equals.
#include "core/report.h"

#include "core/real_steps.h"

namespace {

struct Interval {
    ExtendedReal low;
    ExtendedReal high;
};

ExtendedReal Larger(ExtendedReal A, ExtendedReal B) { return IsBelow(A, B) ? B : A; }
ExtendedReal Smaller(ExtendedReal A, ExtendedReal B) { return IsBelow(B, A) ? B : A; }

// The highest lower end and the lowest upper end of the intervals but Left
// (Left >= Count: of all of them).
Interval Common(const Interval* Each, uint8_t Count, uint8_t Left)
{
    bool IsFirst = true;
    Interval Shared{};
    for (uint8_t At = 0; At < Count; ++At) {
        if (At == Left)
            continue;
        Shared.low = IsFirst ? Each[At].low : Larger(Shared.low, Each[At].low);
        Shared.high = IsFirst ? Each[At].high : Smaller(Shared.high, Each[At].high);
        IsFirst = false;
    }
    return Shared;
}

} // namespace

FailureCode FitReadings(PatchPlan& Plan)
{
    RealSteps Ops = StepsInForce();
    const ExtendedReal Half = {uint64_t{1} << 63, 0x3FFF - 1};
    const uint8_t Count = Plan.measurementCount;
    Interval Each[ReadingLimit];
    for (uint8_t At = 0; At < Count; ++At) {
        const Measurement& Reading = Plan.measurements[At];
        ReadingFit& Fit = Plan.fits[At];
        const ExtendedReal Increment = WidenInt64(Plan.increments[At]);
        const ExtendedReal HalfResolution = Ops.product(Reading.resolution, Half);
        Fit.aloneHz = Ops.quotient(Ops.product(Reading.measured, PhaseSpanValue), Increment);
        Fit.halfWidthHz = Ops.quotient(Ops.product(PhaseSpanValue, HalfResolution), Magnitude(Increment));
        Fit.residualHz = Ops.difference(Reading.measured,
                                        Ops.quotient(Ops.product(Plan.crystal, Increment), PhaseSpanValue));
        Fit.residualUnits = Ops.quotient(Fit.residualHz, HalfResolution);
        Each[At] = Interval{Ops.difference(Fit.aloneHz, Fit.halfWidthHz), Ops.sum(Fit.aloneHz, Fit.halfWidthHz)};
    }
    if (Ops.failed != 0)
        return ArithmeticFailureCode(Ops.failed);
    const Interval All = Common(Each, Count, Count);
    Plan.isConsistent = !IsBelow(All.high, All.low);
    if (Plan.isConsistent)
        return 0;

    bool IsFound = false, IsFoundRestoring = false;
    ExtendedReal Farthest{};
    for (uint8_t At = 0; At < Count; ++At) {
        const Interval Others = Common(Each, Count, At);
        const bool IsRestoring = !IsBelow(Others.high, Others.low);
        const ExtendedReal Near = Smaller(Others.low, Others.high), Far = Larger(Others.low, Others.high);
        // The gap between this reading's interval and the others', if any.
        ExtendedReal Gap = WidenInt32(0);
        Gap = Larger(Gap, Ops.difference(Near, Each[At].high));
        Gap = Larger(Gap, Ops.difference(Each[At].low, Far));
        const ExtendedReal Units = Ops.quotient(Gap, Plan.fits[At].halfWidthHz);
        const bool IsBetter = !IsFound || (IsRestoring && !IsFoundRestoring) ||
                              (IsRestoring == IsFoundRestoring && IsBelow(Farthest, Units));
        if (IsBetter) {
            IsFound = true;
            IsFoundRestoring = IsRestoring;
            Farthest = Units;
            Plan.disagreeing = At;
        }
    }
    return Ops.failed != 0 ? ArithmeticFailureCode(Ops.failed) : 0;
}
