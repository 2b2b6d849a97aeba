// The preview of a patch, for the page: the new block for a typed crystal, or
// for the crystal a calibration finds from the image's current block; or why
// there is none (a field empty or not a number, a crystal without a block).
#include "web/web.h"

namespace {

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

bool IsZero(ExtendedReal X) { return (X.signExponent & 0x7FFF) == 0 && X.significand == 0; }
bool IsNegative(ExtendedReal X) { return (X.signExponent & 0x8000) != 0; }

// "crystal", "failure" (0 or the code of the failing step), "new_block"; when
// there is no block, "is_zero" and the crystals that give one on the
// crystal's side ("valid_min", "valid_max").
void PutNewBlock(ExtendedReal Crystal)
{
    TuningBlock New{};
    FailureCode Code = BlockForCrystal(Crystal, New);
    PutExtended("crystal", Crystal);
    PutInteger("failure", Code);
    if (Code == 0) {
        PutBlock("new_block", New);
        return;
    }
    PutNull("new_block");
    PutBoolean("is_zero", IsZero(Crystal));
    PutRange("valid", ValidCrystals(IsNegative(Crystal)));
}

} // namespace

uint32_t PagePatchCrystal(uint32_t Size, uint32_t TailCount, uint32_t TextLength)
{
    TuningBlock Old{};
    ImageState State = ReadImageTail(Size, TailCount, Old);
    BeginResult();
    PutImageFacts(Size, State, Old);
    ExtendedReal Crystal;
    NumberText Read = ReadNumberField(0, TextLength, Crystal);
    PutString("crystal_field", FieldState(Read));
    if (Read == NumberText::Number)
        PutNewBlock(Crystal);
    return EndResult();
}

uint32_t PagePatchCalibration(uint32_t Size, uint32_t TailCount, uint32_t SetLength, uint32_t MeasuredLength)
{
    TuningBlock Old{};
    ImageState State = ReadImageTail(Size, TailCount, Old);
    BeginResult();
    PutImageFacts(Size, State, Old);
    int32_t SetHz;
    NumberText SetRead = ReadSetField(SetLength, SetHz);
    ExtendedReal MeasuredHz;
    NumberText MeasuredRead = ReadNumberField(1, MeasuredLength, MeasuredHz);
    PutString("set_field", FieldState(SetRead));
    PutString("measured_field", FieldState(MeasuredRead));
    if (State != ImageState::Framed || SetRead != NumberText::Number || MeasuredRead != NumberText::Number)
        return EndResult();

    // The crystal the measurement implies, against the one the block was made for.
    BlockWords Words;
    DecodeWords(Old, Words);
    PutInteger("increment", CalibrationIncrement(Words, SetHz));
    ExtendedReal Crystal{};
    FailureCode Code = CalibratedCrystal(Words, SetHz, MeasuredHz, Crystal);
    PutInteger("calibration_failure", Code);
    if (Code != 0)
        return EndResult();
    BlockCrystals Found;
    FindBlockCrystals(Words, Found);
    const CrystalRange& Basis = Found.shared.isEmpty ? Found.agreed : Found.shared;
    if (Basis.isEmpty)
        PutNull("deviation_ppm");
    else
        PutExtended("deviation_ppm", DeviationPpm(Crystal, RangeMiddle(Basis)));
    PutNewBlock(Crystal);
    return EndResult();
}
