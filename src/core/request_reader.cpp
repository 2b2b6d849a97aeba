// The request reader: each typed text of a patch by its field's grammar and
// range, the resolution of each reading from its own text, the one for all or
// its last digit, and the first field not read.
#include "core/request.h"

#include "core/report.h"

namespace {

bool IsGiven(const TypedText& Text) { return Text.bytes != nullptr; }

bool IsBlankText(const TypedText& Text)
{
    for (uint32_t At = 0; At < Text.length; ++At)
        if (Text.bytes[At] > 0x20)
            return false;
    return !Text.isCut;
}

FieldRead Read(FieldStatus Status) { return FieldRead{Status, FieldHint::None}; }

// A number; a text the face could not hold whole is no number of at most
// NumberTokenLimit bytes.
FieldRead ReadNumber(const TypedText& Text, ExtendedReal& Value)
{
    Value = ExtendedReal{};
    if (!IsGiven(Text))
        return Read(FieldStatus::Empty);
    if (Text.isCut)
        return Read(FieldStatus::Malformed);
    FieldRead Done = Read(ReadNumberOperand(Text.bytes, Text.length, Value));
    if (Done.status == FieldStatus::Malformed)
        Done.hint = HintForMalformed(Text.bytes, Text.length);
    return Done;
}

// A number above 0.
FieldRead ReadPositive(const TypedText& Text, ExtendedReal& Value)
{
    FieldRead Done = ReadNumber(Text, Value);
    if (Done.status == FieldStatus::Ok && !IsPositiveValue(Value))
        Done.status = FieldStatus::NotPositive;
    return Done;
}

// 10^Power (|Power| up to ResolutionPowerLimit), rounded on the coprocessor's engine.
ExtendedReal TenTo(int32_t Power)
{
    ExtendedReal Value = WidenInt32(1);
    int32_t Count = Power < 0 ? -Power : Power;
    for (int32_t Each = 0; Each < Count; ++Each)
        Value = Power < 0 ? EngineQuotient(ArithmeticEngine::Coprocessor, Value, WidenInt32(10), ControlWordCoprocessor).value
                          : EngineProduct(ArithmeticEngine::Coprocessor, Value, WidenInt32(10), ControlWordCoprocessor).value;
    return Value;
}

// "1e-30" and "1e30": the ends of the resolutions taken, as a person types
// them, to be read as the number reader reads such a text.
struct EndText {
    uint8_t bytes[8];
    uint32_t length;
};
constexpr EndText ResolutionEnd(bool IsLow)
{
    EndText Text{{'1', 'e', '-'}, IsLow ? 3u : 2u};
    uint8_t Digits[4]{};
    uint32_t Count = 0;
    for (int32_t Rest = ResolutionPowerLimit; Rest != 0; Rest /= 10)
        Digits[Count++] = static_cast<uint8_t>('0' + Rest % 10);
    while (Count > 0)
        Text.bytes[Text.length++] = Digits[--Count];
    return Text;
}
constexpr EndText Finest = ResolutionEnd(true), Coarsest = ResolutionEnd(false);

ExtendedReal EndValue(const EndText& Text)
{
    ExtendedReal Value{};
    ReadNumberOperand(Text.bytes, Text.length, Value);
    return Value;
}

// A counter's resolution as given: above 0 and within the resolutions taken.
FieldRead ReadResolution(const TypedText& Text, ExtendedReal& Value)
{
    FieldRead Done = ReadPositive(Text, Value);
    if (Done.status == FieldStatus::Ok && (!IsWithin(Value, EndValue(Coarsest)) || !IsWithin(EndValue(Finest), Value)))
        Done.status = FieldStatus::OutOfRange;
    return Done;
}

bool HasText(const TypedText& Text) { return IsGiven(Text) && !IsBlankText(Text); }

// A crystal that is a number below the usable ones whose value read as
// megahertz is usable: typed in MHz where hertz are asked for.
FieldHint MegahertzHint(const TypedText& Text, const ExtendedReal& Value)
{
    const CrystalRange Usable = UsableCrystals();
    if (!IsPositiveValue(Value) || IsWithin(Usable.low, Value))
        return FieldHint::None;
    HintTexts Meant;
    HintSuggestions(Text, TypedText{}, FieldHint::Megahertz, Meant);
    uint32_t Length = 0;
    while (Meant.suggested[Length] != '\0')
        ++Length;
    ExtendedReal Hz{};
    if (ReadNumberOperand(reinterpret_cast<const uint8_t*>(Meant.suggested), Length, Hz) != FieldStatus::Ok)
        return FieldHint::None;
    return IsWithin(Usable.low, Hz) && IsWithin(Hz, Usable.high) ? FieldHint::Megahertz : FieldHint::None;
}

void NoteProblem(PatchRequest& Request, RequestField Field, uint8_t Reading, FieldRead Done)
{
    if (Request.problem.field == RequestField::None && Done.status != FieldStatus::Ok)
        Request.problem = FieldProblem{Field, Reading, Done};
}

// The counter's timebase accuracy: a number of ppm from 0 to TimebaseLimitPpm.
void ReadTimebase(const PatchTexts& Texts, PatchRequest& Request)
{
    if (!HasText(Texts.timebase))
        return;
    if (Texts.source != PatchSource::Calibration) {
        Request.timebaseField = Read(FieldStatus::Unused);
        return;
    }
    Request.hasTimebase = true;
    Request.timebaseField = ReadNumber(Texts.timebase, Request.timebasePpm);
    if (Request.timebaseField.status == FieldStatus::Ok &&
        (Request.timebasePpm.signExponent & 0x8000) != 0 && (Request.timebasePpm.significand != 0))
        Request.timebaseField.status = FieldStatus::OutOfRange;
    if (Request.timebaseField.status == FieldStatus::Ok && !IsWithin(Request.timebasePpm, WidenInt32(TimebaseLimitPpm)))
        Request.timebaseField.status = FieldStatus::OutOfRange;
}

void ReadCalibration(const PatchTexts& Texts, PatchRequest& Request)
{
    if (Texts.setCount > ReadingLimit || Texts.measuredCount > ReadingLimit)
        Request.readingsField = Read(FieldStatus::TooMany);
    else if (Texts.setCount != Texts.measuredCount)
        Request.readingsField = Read(FieldStatus::Unpaired);
    NoteProblem(Request, RequestField::Readings, 0, Request.readingsField);
    uint32_t Count = Texts.setCount < Texts.measuredCount ? Texts.setCount : Texts.measuredCount;
    Count = Count < ReadingLimit ? Count : ReadingLimit;
    Request.measurementCount = static_cast<uint8_t>(Count);
    for (uint8_t At = 0; At < ReadingLimit; ++At)
        Request.fitsSetOf[At] = At;

    // The resolution for all: none when not given or blank.
    ExtendedReal Shared{};
    const bool HasShared = HasText(Texts.resolution);
    if (HasShared)
        Request.resolutionField = ReadResolution(Texts.resolution, Shared);
    NoteProblem(Request, RequestField::Resolution, 0, Request.resolutionField);
    ReadTimebase(Texts, Request);
    NoteProblem(Request, RequestField::Timebase, 0, Request.timebaseField);

    for (uint8_t At = 0; At < Count; ++At) {
        Measurement& Each = Request.measurements[At];
        ReadingFields& Fields = Request.readingFields[At];
        const TypedText& Set = Texts.sets[At];
        if (!IsGiven(Set))
            Fields.set = Read(FieldStatus::Empty);
        else if (Set.isCut)
            Fields.set = Read(FieldStatus::Malformed);
        else
            Fields.set = Read(ReadSetFrequency(Set.bytes, Set.length, Each.setHz));
        NoteProblem(Request, RequestField::Set, At, Fields.set);
        Fields.measured = ReadPositive(Texts.measured[At], Each.measured);
        NoteProblem(Request, RequestField::Measured, At, Fields.measured);

        // Its own resolution, else the one for all, else its last digit's.
        if (HasText(Texts.resolutions[At])) {
            Fields.resolution = ReadResolution(Texts.resolutions[At], Each.resolution);
        } else if (HasShared) {
            Fields.resolution = Request.resolutionField;
            Each.resolution = Shared;
        } else if (Fields.measured.status == FieldStatus::Ok) {
            int32_t Power = 0;
            const TypedText& Measured = Texts.measured[At];
            if (ResolutionPowerOfText(Measured.bytes, Measured.length, Power)) {
                Each.isResolutionFromDigit = true;
                Each.resolutionPower = static_cast<int8_t>(Power);
                Each.resolution = TenTo(Power);
            } else {
                Fields.resolution = Read(FieldStatus::NoLastDigit);
            }
        }
        NoteProblem(Request, RequestField::ReadingResolution, At, Fields.resolution);
    }
    if (Request.problem.field == RequestField::None)
        CheckReadingPlaces(Request);
}

} // namespace

void ReadPatchTexts(const PatchTexts& Texts, PatchRequest& Request)
{
    Request = {};
    Request.source = Texts.source;
    Request.isForced = Texts.isForced;
    switch (Texts.source) {
    case PatchSource::Crystal:
        Request.crystalField = ReadNumber(Texts.crystal, Request.crystal);
        if (Request.crystalField.status == FieldStatus::Ok)
            Request.crystalField.hint = MegahertzHint(Texts.crystal, Request.crystal);
        NoteProblem(Request, RequestField::Crystal, 0, Request.crystalField);
        break;
    case PatchSource::Calibration: ReadCalibration(Texts, Request); break;
    case PatchSource::Block:
        if (!IsGiven(Texts.block))
            Request.blockField = Read(FieldStatus::Empty);
        else if (Texts.block.isCut)
            Request.blockField = Read(FieldStatus::Malformed);
        else
            Request.blockField = Read(ReadBlockHex(Texts.block.bytes, Texts.block.length, Request.block));
        NoteProblem(Request, RequestField::Block, 0, Request.blockField);
        break;
    case PatchSource::None: break;
    }
    // A resolution is a calibration's.
    if (Texts.source != PatchSource::Calibration && HasText(Texts.resolution)) {
        Request.resolutionField = Read(FieldStatus::Unused);
        NoteProblem(Request, RequestField::Resolution, 0, Request.resolutionField);
    }
    if (Texts.source != PatchSource::Calibration) {
        ReadTimebase(Texts, Request);
        NoteProblem(Request, RequestField::Timebase, 0, Request.timebaseField);
    }
}
