// The preview of a patch, for the page: the fields' texts handed to the
// core's request reader, the plan made by the core, both as one answer; the
// page decides nothing the commands also decide.
#include "web/web.h"

namespace {

// Text Index's first Length bytes (of which the buffer holds at most its
// capacity) from At up to the next 0x0A, or to the end; At moves past it.
TypedText NextLine(uint32_t Index, uint32_t Length, uint32_t& At)
{
    const uint8_t* Text = PageInput.texts[Index];
    const uint32_t End = Length < PageTextCapacity ? Length : PageTextCapacity;
    const uint32_t First = At;
    while (At < End && Text[At] != 0x0A)
        ++At;
    // A line the buffer cuts off: the text was longer than the buffer.
    TypedText Line{Text + First, At - First, At == End && Length > PageTextCapacity};
    if (At < End)
        ++At; // past the separator
    return Line;
}

// Text Index whole.
TypedText WholeText(uint32_t Index, uint32_t Length)
{
    return TypedText{PageInput.texts[Index], Length < PageTextCapacity ? Length : PageTextCapacity,
                     Length > PageTextCapacity};
}

// The lines of text Index the buffer holds: the lines of a longer text
// beyond the buffer are not seen.
uint32_t LineCount(uint32_t Index, uint32_t Length)
{
    const uint32_t End = Length < PageTextCapacity ? Length : PageTextCapacity;
    uint32_t Count = 1;
    for (uint32_t At = 0; At < End; ++At)
        Count += PageInput.texts[Index][At] == 0x0A ? 1 : 0;
    return Count;
}

// The members of one field: "NAME_field" and "NAME_hint", how the reader
// read it, and "NAME_suggestion" and "NAME_alternative", the numbers its hint
// suggests (null when none).
struct FieldKeys {
    const char* field;
    const char* hint;
    const char* suggestion;
    const char* alternative;
};
constexpr FieldKeys CrystalKeys{"crystal_field", "crystal_hint", "crystal_suggestion", "crystal_alternative"};
constexpr FieldKeys SetKeys{"set_field", "set_hint", "set_suggestion", "set_alternative"};
constexpr FieldKeys MeasuredKeys{"measured_field", "measured_hint", "measured_suggestion", "measured_alternative"};
constexpr FieldKeys ResolutionKeys{"resolution_field", "resolution_hint", "resolution_suggestion",
                                   "resolution_alternative"};

void PutField(JsonObject& Object, const FieldKeys& Keys, FieldRead Read, const TypedText& Typed)
{
    JsonText(Object, Keys.field, FieldStatusName(Read.status));
    JsonText(Object, Keys.hint, FieldHintName(Read.hint));
    HintTexts Texts;
    HintSuggestions(Typed, TypedText{}, Read.hint, Texts);
    JsonText(Object, Keys.suggestion, Texts.suggested[0] != '\0' ? Texts.suggested : nullptr);
    JsonText(Object, Keys.alternative, Texts.alternative[0] != '\0' ? Texts.alternative : nullptr);
}

// The rest of a patch's answer: with every field read, the plan the core
// makes and its members; the texts the page shows; the end.
uint32_t EndPatchAnswer(JsonObject& Object, const ImageReport& Image, const PatchRequest& Request)
{
    if (Request.problem.field != RequestField::None) {
        PutShown(Object, Image, nullptr);
        return EndAnswer(Object);
    }
    PatchPlan Plan;
    PlanPatch(Image, Request, Plan);
    JsonPatchMembers(Object, Image, Plan);
    JsonImageForm(Object, Image);
    if (Image.form.format == ImageFormat::IntelHex && Plan.refusal == PatchRefusal::None)
        PutHexEdits(Object, Plan);
    PutShown(Object, Image, &Plan);
    return EndAnswer(Object);
}

} // namespace

uint32_t PagePatchCrystal(double Size, uint32_t TailCount, uint32_t TextLength, uint32_t IsForced)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    PatchTexts Texts{};
    Texts.source = PatchSource::Crystal;
    Texts.crystal = WholeText(0, TextLength);
    Texts.isForced = IsForced != 0;
    PatchRequest Request;
    ReadPatchTexts(Texts, Request);
    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    PutField(Object, CrystalKeys, Request.crystalField, Texts.crystal);
    return EndPatchAnswer(Object, Image, Request);
}

uint32_t PagePatchCalibration(double Size, uint32_t TailCount, uint32_t SetLength, uint32_t MeasuredLength,
                              uint32_t ResolutionLength, uint32_t ReadingResolutionLength, uint32_t TimebaseLength,
                              uint32_t IsForced)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    // One reading a line; the fields of the resolution for all of them and
    // of the timebase.
    PatchTexts Texts{};
    Texts.source = PatchSource::Calibration;
    Texts.isForced = IsForced != 0;
    Texts.setCount = LineCount(0, SetLength);
    Texts.measuredCount = LineCount(1, MeasuredLength);
    const uint32_t OwnCount = LineCount(3, ReadingResolutionLength);
    uint32_t SetAt = 0, MeasuredAt = 0, OwnAt = 0;
    for (uint32_t At = 0; At < ReadingLimit; ++At) {
        if (At < Texts.setCount)
            Texts.sets[At] = NextLine(0, SetLength, SetAt);
        if (At < Texts.measuredCount)
            Texts.measured[At] = NextLine(1, MeasuredLength, MeasuredAt);
        if (At < OwnCount)
            Texts.resolutions[At] = NextLine(3, ReadingResolutionLength, OwnAt);
    }
    Texts.resolution = WholeText(2, ResolutionLength);
    Texts.timebase = WholeText(4, TimebaseLength);
    PatchRequest Request;
    ReadPatchTexts(Texts, Request);

    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    JsonText(Object, "readings_field", FieldStatusName(Request.readingsField.status));
    JsonKey(Object, "pair_fields");
    Put(PageAnswer, "[");
    for (uint8_t At = 0; At < Request.measurementCount; ++At) {
        const ReadingFields& Fields = Request.readingFields[At];
        Put(PageAnswer, At == 0 ? "" : ", ");
        JsonObject Pair{&PageAnswer, false, true};
        PutField(Pair, SetKeys, Fields.set, Texts.sets[At]);
        PutField(Pair, MeasuredKeys, Fields.measured, Texts.measured[At]);
        PutField(Pair, ResolutionKeys, Fields.resolution, Texts.resolutions[At]);
        JsonInteger(Pair, "fits_reading", Request.fitsSetOf[At] + 1);
        JsonClose(Pair);
    }
    Put(PageAnswer, "]");
    PutField(Object, ResolutionKeys, Request.resolutionField, Texts.resolution);
    JsonText(Object, "timebase_field", FieldStatusName(Request.timebaseField.status));
    return EndPatchAnswer(Object, Image, Request);
}
