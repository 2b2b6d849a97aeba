// How each reading of a calibration fits the estimate, and whether the
// readings agree. A counter's reading is off by at most half its resolution,
// so each reading allows the crystals 2^32 x (measured +- resolution / 2) /
// increment: an interval around the crystal it alone implies. The readings
// agree when their intervals share a crystal, i.e. the highest lower end is
// at most the lowest upper end. The counter's timebase is no part of this: it
// moves every reading by the same fraction and cannot make them disagree.
// When they do not agree, no crystal lies in every interval, the estimate
// included: the reading named is the one whose interval the estimate misses
// by the most, in units of its own half-width (the largest |residual| in
// units of half its resolution), the first of equals.
#include "core/report.h"

#include "core/real_steps.h"

FailureCode FitReadings(PatchPlan& Plan)
{
    RealSteps Ops = StepsInForce();
    const ExtendedReal Half = {uint64_t{1} << 63, 0x3FFF - 1};
    ExtendedReal HighestLow{}, LowestHigh{}, Farthest{};
    for (uint8_t At = 0; At < Plan.measurementCount; ++At) {
        const Measurement& Reading = Plan.measurements[At];
        ReadingFit& Fit = Plan.fits[At];
        const ExtendedReal Increment = WidenInt64(Plan.increments[At]);
        const ExtendedReal HalfResolution = Ops.product(Reading.resolution, Half);
        Fit.aloneHz = Ops.quotient(Ops.product(Reading.measured, PhaseSpanValue), Increment);
        Fit.halfWidthHz = Ops.quotient(Ops.product(PhaseSpanValue, HalfResolution), Magnitude(Increment));
        Fit.residualHz = Ops.difference(Reading.measured,
                                        Ops.quotient(Ops.product(Plan.crystal, Increment), PhaseSpanValue));
        Fit.residualUnits = Ops.quotient(Fit.residualHz, HalfResolution);
        const ExtendedReal Low = Ops.difference(Fit.aloneHz, Fit.halfWidthHz), High = Ops.sum(Fit.aloneHz, Fit.halfWidthHz);
        if (At == 0 || IsBelow(HighestLow, Low))
            HighestLow = Low;
        if (At == 0 || IsBelow(High, LowestHigh))
            LowestHigh = High;
        if (At == 0 || IsBelow(Farthest, Magnitude(Fit.residualUnits))) {
            Farthest = Magnitude(Fit.residualUnits);
            Plan.disagreeing = At;
        }
    }
    Plan.isConsistent = !IsBelow(LowestHigh, HighestLow);
    if (Plan.isConsistent)
        Plan.disagreeing = 0;
    return Ops.failed != 0 ? ArithmeticFailureCode(Ops.failed) : 0;
}
