// What inspect shows, for the page: the image facts, then for a framed block
// each word with the crystals it allows and what the generator puts out for
// it at the block's crystal, and the crystal the block was made for.
#include "web/web.h"

namespace {

// The hexadecimal pattern of a word, most significant digit first.
struct WordHex {
    char text[9];
};
WordHex HexOfWord(TuningWord Word)
{
    constexpr char HexDigits[] = "0123456789ABCDEF";
    WordHex Hex{};
    uint32_t Pattern = static_cast<uint32_t>(Word);
    for (uint32_t Digit = 0; Digit < 8; ++Digit)
        Hex.text[Digit] = HexDigits[(Pattern >> (28 - 4 * Digit)) & 0xF];
    return Hex;
}

void PutBlockCrystals(const TuningBlock& Block)
{
    BlockWords Words;
    DecodeWords(Block, Words);
    BlockCrystals Found;
    FindBlockCrystals(Words, Found);
    // The crystal the outputs are given for: the middle of the range all words
    // share, or of the one most of them share.
    const CrystalRange& Basis = Found.shared.isEmpty ? Found.agreed : Found.shared;
    bool HasCrystal = !Basis.isEmpty;
    ExtendedReal Crystal = HasCrystal ? RangeMiddle(Basis) : ExtendedReal{};

    BeginArray("words");
    for (uint8_t Step = 0; Step < StepCount; ++Step) {
        BeginObject(nullptr);
        PutInteger("step_hz", DecadeSteps[Step]);
        PutInteger("word", Words[Step]);
        PutString("hex", HexOfWord(Words[Step]).text);
        PutRange("crystal", Found.words[Step]);
        PutBoolean("outside", Found.isOutside[Step]);
        if (HasCrystal) {
            StepOutput Output = OutputFrequency(Step, Words[Step], Crystal);
            PutExtended("output_hz", Output.hz);
            PutExtended("error_ppm", Output.errorPpm);
        }
        EndObject();
    }
    EndArray();
    PutRange("crystal", Found.shared);
    PutRange("agreed", Found.agreed);
    if (HasCrystal)
        PutExtended("output_crystal", Crystal);
    else
        PutNull("output_crystal");
}

} // namespace

uint32_t PageInspect(uint32_t Size, uint32_t TailCount)
{
    TuningBlock Block{};
    ImageState State = ReadImageTail(Size, TailCount, Block);
    BeginResult();
    PutImageFacts(Size, State, Block);
    if (State == ImageState::Framed)
        PutBlockCrystals(Block);
    return EndResult();
}
