// The preview of a patch, for the page: the fields read with the core's
// readers, the plan made by the core, both as one answer; the page decides
// nothing the commands also decide.
#include "web/web.h"

namespace {

// A malformed field's hint: "decimal_comma", "unit" or null.
const char* HintName(const uint8_t* Bytes, uint32_t Length)
{
    if (Length > PageTextCapacity)
        return nullptr;
    switch (HintForMalformed(Bytes, Length)) {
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
NumberText ReadNumberField(const uint8_t* Bytes, uint32_t Length, ExtendedReal& Value)
{
    Value = ExtendedReal{};
    if (Length > PageTextCapacity)
        return NumberText::Malformed;
    return ReadNumberOperand(Bytes, Length, Value);
}

NumberText ReadSetField(const uint8_t* Bytes, uint32_t Length, int32_t& SetHz)
{
    SetHz = 0;
    if (Length > PageTextCapacity)
        return NumberText::Malformed;
    ExtendedReal Unused;
    NumberText Read = ReadNumberField(Bytes, Length, Unused);
    if (Read == NumberText::Empty)
        return Read;
    return ReadSetFrequency(Bytes, Length, SetHz) ? NumberText::Number : NumberText::Malformed;
}

// The next line of a text of lines separated by 0x0A, from At: where it
// starts and how long it is; At moves past its separator. A line the buffer
// cuts off (the text was longer than the buffer) is given a length past the
// buffer's, which every reader takes as malformed.
struct TextLine {
    const uint8_t* bytes;
    uint32_t length;
};

TextLine NextLine(uint32_t Index, uint32_t Length, uint32_t& At)
{
    const uint8_t* Text = PageInput.texts[Index];
    const uint32_t End = Length < PageTextCapacity ? Length : PageTextCapacity;
    const uint32_t First = At;
    while (At < End && Text[At] != 0x0A)
        ++At;
    TextLine Line{Text + First, At == End && Length > PageTextCapacity ? PageTextCapacity + 1 : At - First};
    if (At < End)
        ++At; // past the separator
    return Line;
}

uint32_t LineCount(uint32_t Index, uint32_t Length)
{
    const uint32_t End = Length < PageTextCapacity ? Length : PageTextCapacity;
    uint32_t Count = 1;
    for (uint32_t At = 0; At < End; ++At)
        Count += PageInput.texts[Index][At] == 0x0A ? 1 : 0;
    return Count;
}

// The counter's resolution field: empty (each measurement's last digit
// gives its own), a number above 0 Hz, or malformed.
NumberText ReadResolutionField(uint32_t Length, ExtendedReal& Resolution)
{
    NumberText Read = ReadNumberField(PageInput.texts[2], Length, Resolution);
    if (Read == NumberText::Number && !IsPositiveValue(Resolution))
        return NumberText::Malformed;
    return Read;
}

// The rest of a patch's answer: with every field read, the plan the core
// makes and its members; the texts the page shows; the end.
uint32_t EndPatchAnswer(JsonObject& Object, const ImageReport& Image, const PatchRequest& Request, bool IsEveryRead)
{
    if (!IsEveryRead) {
        PutShown(Object, Image, nullptr);
        return EndAnswer(Object);
    }
    PatchPlan Plan;
    PlanPatch(Image, Request, Plan);
    JsonPatchMembers(Object, Image, Plan);
    PutShown(Object, Image, &Plan);
    return EndAnswer(Object);
}

} // namespace
uint32_t PagePatchCrystal(double Size, uint32_t TailCount, uint32_t TextLength)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    PatchRequest Request{};
    Request.source = PatchSource::Crystal;
    NumberText Read = ReadNumberField(PageInput.texts[0], TextLength, Request.crystal);
    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    JsonText(Object, "crystal_field", FieldState(Read));
    JsonText(Object, "crystal_hint", Read == NumberText::Malformed ? HintName(PageInput.texts[0], TextLength) : nullptr);
    return EndPatchAnswer(Object, Image, Request, Read == NumberText::Number);
}

uint32_t PagePatchCalibration(double Size, uint32_t TailCount, uint32_t SetLength, uint32_t MeasuredLength,
                              uint32_t ResolutionLength, uint32_t IsForced)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    PatchRequest Request{};
    Request.source = PatchSource::Calibration;
    Request.isForced = IsForced != 0;
    // One measurement a line; the script gives as many measured lines as set
    // lines, and the shorter list decides if it ever does not.
    uint32_t Count = LineCount(0, SetLength);
    const uint32_t MeasuredCount = LineCount(1, MeasuredLength);
    Count = Count < MeasuredCount ? Count : MeasuredCount;
    Count = Count < MeasurementCapacity ? Count : MeasurementCapacity;
    Request.measurementCount = static_cast<uint8_t>(Count);
    ExtendedReal Resolution{};
    const NumberText ResolutionRead = ReadResolutionField(ResolutionLength, Resolution);
    NumberText SetReads[MeasurementCapacity];
    NumberText MeasuredReads[MeasurementCapacity];
    const char* MeasuredHints[MeasurementCapacity];
    bool IsEveryRead = ResolutionRead != NumberText::Malformed;
    uint32_t SetAt = 0, MeasuredAt = 0;
    for (uint32_t At = 0; At < Count; ++At) {
        Measurement& Each = Request.measurements[At];
        const TextLine SetLine = NextLine(0, SetLength, SetAt);
        const TextLine MeasuredLine = NextLine(1, MeasuredLength, MeasuredAt);
        const uint32_t MeasuredBytes = MeasuredLine.length;
        SetReads[At] = ReadSetField(SetLine.bytes, SetLine.length, Each.setHz);
        MeasuredReads[At] = ReadNumberField(MeasuredLine.bytes, MeasuredBytes, Each.measured);
        Each.resolution = Resolution;
        if (MeasuredReads[At] == NumberText::Number && ResolutionRead == NumberText::Empty &&
            !ResolutionOfText(MeasuredLine.bytes, MeasuredBytes, Each.resolution))
            MeasuredReads[At] = NumberText::Malformed;
        MeasuredHints[At] = MeasuredReads[At] == NumberText::Malformed ? HintName(MeasuredLine.bytes, MeasuredBytes)
                                                                       : nullptr;
        IsEveryRead = IsEveryRead && SetReads[At] == NumberText::Number && MeasuredReads[At] == NumberText::Number;
    }
    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    // The first pair's fields as their own members, then every pair's.
    JsonText(Object, "set_field", FieldState(SetReads[0]));
    JsonText(Object, "measured_field", FieldState(MeasuredReads[0]));
    JsonText(Object, "measured_hint", MeasuredHints[0]);
    JsonKey(Object, "pair_fields");
    Put(PageAnswer, "[");
    for (uint32_t At = 0; At < Count; ++At) {
        Put(PageAnswer, At == 0 ? "{\"set_field\": " : ", {\"set_field\": ");
        PutJsonString(PageAnswer, FieldState(SetReads[At]));
        Put(PageAnswer, ", \"measured_field\": ");
        PutJsonString(PageAnswer, FieldState(MeasuredReads[At]));
        Put(PageAnswer, ", \"measured_hint\": ");
        if (MeasuredHints[At] == nullptr)
            Put(PageAnswer, "null");
        else
            PutJsonString(PageAnswer, MeasuredHints[At]);
        Put(PageAnswer, "}");
    }
    Put(PageAnswer, "]");
    JsonText(Object, "resolution_field", FieldState(ResolutionRead));
    JsonText(Object, "resolution_hint",
             ResolutionRead == NumberText::Malformed ? HintName(PageInput.texts[2], ResolutionLength) : nullptr);
    return EndPatchAnswer(Object, Image, Request, IsEveryRead);
}
