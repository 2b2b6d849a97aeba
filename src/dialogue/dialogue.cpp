// The run in its fixed order: start the runtime, greet, ask for the crystal
// frequency, build the new block, ask for the image, patch it, close.
#include "dialogue/dialogue.h"

#include <cstring>

#include "runtime/failure.h"

ExtendedReal PhaseSpan;
ExtendedReal XtalHz;
TuningBlock NewBlock;
TuningBlock OldBlock;
Text ImagePath;
ByteFile Image;
int32_t PatchPos;

namespace {

void ZeroToolState()
{
    PhaseSpan = {};
    XtalHz = {};
    NewBlock = {};
    OldBlock = {};
    ImagePath = {};
    Image = {};
    PatchPos = 0;
}

// 2^32 as an exact single-precision constant.
constexpr uint32_t TwoToThe32Single = 0x4F800000;

} // namespace

void RunDialogue()
{
    ZeroToolState();
    StartRuntime();
    // Started from the desktop, the window closes with the run: the run ends
    // with this line and waits for Enter there (only there).
    SetClosingPause("  Nacisnij Enter, aby zamknac okno.\r\n");
    StartArithmetic();
    StackCheck(static_cast<uint16_t>(sizeof(ExtendedReal)));

    PhaseSpan = WidenSingle(TwoToThe32Single);

    WriteText(ConsoleOut, "# QUARZSET.EXE V1.0");
    WriteLineEnd(ConsoleOut);
    CheckIo();
    WriteText(ConsoleOut, "  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN ");
    WriteLineEnd(ConsoleOut);
    CheckIo();
    WriteText(ConsoleOut, "  Prosze wpisac czest. w Hz bez przecinkow  : ");
    EndWrite(ConsoleOut);
    CheckIo();

    XtalHz = ReadNumber(ConsoleIn);
    SkipLine(ConsoleIn);
    CheckIo();

    BuildNewBlock(PhaseSpan, XtalHz);

    WriteText(ConsoleOut, "  Podaj nazwe pliku binarnego npGENZFR.BIN ");
    EndWrite(ConsoleOut);
    CheckIo();

    ReadText(ConsoleIn, ImagePath, 255);
    bool ImagePathIsCut = SkipLine(ConsoleIn);
    CheckIo();

    if (ImagePath.length == 0)
        EndRun(0);

    PatchImage(ImagePath, ImagePathIsCut, NewBlock);

    WriteText(ConsoleOut, "# 2ZFR");
    WriteLineEnd(ConsoleOut);
    CheckIo();

    EndRun(0);
}
