// Readings held to their settings: a measured value typed in kilo- or
// megahertz, and pairs given crosswise, told before any crystal is computed
// from them. Only a plausibility check: figures on the coprocessor's engine.
#include "core/request.h"

#include "core/real_steps.h"

namespace {

// Whether Measured x Scale is within ReadingFitPercent of SetHz:
// SetHz x (100 - p) <= Measured x Scale x 100 <= SetHz x (100 + p).
bool Fits(const ExtendedReal& Measured, int32_t Scale, int32_t SetHz)
{
    const ExtendedReal Scaled =
        EngineProduct(ArithmeticEngine::Coprocessor, Measured, WidenInt32(Scale * 100), ControlWordCoprocessor).value;
    return !IsBelow(Scaled, WidenInt64(int64_t{SetHz} * (100 - ReadingFitPercent))) &&
           !IsBelow(WidenInt64(int64_t{SetHz} * (100 + ReadingFitPercent)), Scaled);
}

void Misplace(PatchRequest& Request, uint8_t At, FieldHint Hint)
{
    Request.readingFields[At].measured = FieldRead{FieldStatus::Misplaced, Hint};
    Request.problem = FieldProblem{RequestField::Measured, At, Request.readingFields[At].measured};
}

} // namespace

void CheckReadingPlaces(PatchRequest& Request)
{
    const uint8_t Count = Request.measurementCount;
    bool IsEachOnItsOwn = true;
    for (uint8_t At = 0; At < Count; ++At) {
        const Measurement& Each = Request.measurements[At];
        if (Fits(Each.measured, 1, Each.setHz))
            continue;
        IsEachOnItsOwn = false;
        if (Fits(Each.measured, 1000, Each.setHz)) {
            Misplace(Request, At, FieldHint::Kilohertz);
            return;
        }
        if (Fits(Each.measured, 1000000, Each.setHz)) {
            Misplace(Request, At, FieldHint::Megahertz);
            return;
        }
    }
    if (IsEachOnItsOwn || Count < 2)
        return;
    // Each reading in turn takes the first setting not yet taken that it
    // fits, its own first.
    bool IsTaken[ReadingLimit]{};
    uint8_t Pairing[ReadingLimit];
    for (uint8_t At = 0; At < Count; ++At) {
        const Measurement& Each = Request.measurements[At];
        uint8_t Found = Count;
        if (!IsTaken[At] && Fits(Each.measured, 1, Each.setHz))
            Found = At;
        for (uint8_t Other = 0; Other < Count && Found == Count; ++Other)
            if (!IsTaken[Other] && Fits(Each.measured, 1, Request.measurements[Other].setHz))
                Found = Other;
        if (Found == Count)
            return; // some reading fits no setting left: not a matter of order
        IsTaken[Found] = true;
        Pairing[At] = Found;
    }
    uint8_t First = Count;
    for (uint8_t At = 0; At < Count; ++At) {
        Request.fitsSetOf[At] = Pairing[At];
        if (First == Count && Pairing[At] != At)
            First = At;
    }
    Misplace(Request, First, FieldHint::Crosswise);
}
