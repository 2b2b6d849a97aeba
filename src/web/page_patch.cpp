// The preview of a patch, for the page: the fields read with the core's
// readers, the plan made by the core, both as one answer; the page decides
// nothing the commands also decide.
#include "web/web.h"

namespace {

// A malformed field's hint: "decimal_comma", "unit" or null.
const char* HintName(uint32_t Index, uint32_t Length)
{
    if (Length > PageTextCapacity)
        return nullptr;
    switch (HintForMalformed(PageInput.texts[Index], Length)) {
    case NumberHint::DecimalComma: return "decimal_comma";
    case NumberHint::Unit: return "unit";
    case NumberHint::None: break;
    }
    return nullptr;
}

const char* FieldState(NumberText Read)
{
    switch (Read) {
    case NumberText::Number: return "ok";
    case NumberText::Empty: return "empty";
    case NumberText::Malformed: break;
    }
    return "malformed";
}

// A text longer than the buffer is never one number of at most 64 bytes.
NumberText ReadNumberField(uint32_t Index, uint32_t Length, ExtendedReal& Value)
{
    Value = ExtendedReal{};
    if (Length > PageTextCapacity)
        return NumberText::Malformed;
    return ReadNumberOperand(PageInput.texts[Index], Length, Value);
}

NumberText ReadSetField(uint32_t Length, int32_t& SetHz)
{
    SetHz = 0;
    ExtendedReal Unused;
    NumberText Read = ReadNumberField(0, Length, Unused);
    if (Read == NumberText::Empty)
        return Read;
    return ReadSetFrequency(PageInput.texts[0], Length, SetHz) ? NumberText::Number : NumberText::Malformed;
}

} // namespace

uint32_t PagePatchCrystal(double Size, uint32_t TailCount, uint32_t TextLength)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    PatchRequest Request{};
    Request.source = PatchSource::Crystal;
    NumberText Read = ReadNumberField(0, TextLength, Request.crystal);
    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    JsonText(Object, "crystal_field", FieldState(Read));
    JsonText(Object, "crystal_hint", Read == NumberText::Malformed ? HintName(0, TextLength) : nullptr);
    if (Read == NumberText::Number) {
        PatchPlan Plan;
        PlanPatch(Image, Request, Plan);
        JsonPatchMembers(Object, Image, Plan);
        PutShown(Object, Image, &Plan);
    } else {
        PutShown(Object, Image, nullptr);
    }
    return EndAnswer(Object);
}

uint32_t PagePatchCalibration(double Size, uint32_t TailCount, uint32_t SetLength, uint32_t MeasuredLength,
                              uint32_t IsForced)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    PatchRequest Request{};
    Request.source = PatchSource::Calibration;
    Request.isForced = IsForced != 0;
    Request.measurementCount = 1;
    Measurement& Each = Request.measurements[0];
    NumberText SetRead = ReadSetField(SetLength, Each.setHz);
    NumberText MeasuredRead = ReadNumberField(1, MeasuredLength, Each.measured);
    if (MeasuredRead == NumberText::Number && !ResolutionOfText(PageInput.texts[1], MeasuredLength, Each.resolution))
        MeasuredRead = NumberText::Malformed;
    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    JsonText(Object, "set_field", FieldState(SetRead));
    JsonText(Object, "measured_field", FieldState(MeasuredRead));
    JsonText(Object, "measured_hint", MeasuredRead == NumberText::Malformed ? HintName(1, MeasuredLength) : nullptr);
    if (SetRead == NumberText::Number && MeasuredRead == NumberText::Number) {
        PatchPlan Plan;
        PlanPatch(Image, Request, Plan);
        JsonPatchMembers(Object, Image, Plan);
        PutShown(Object, Image, &Plan);
    } else {
        PutShown(Object, Image, nullptr);
    }
    return EndAnswer(Object);
}
