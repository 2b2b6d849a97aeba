// The dialogue's properties over arbitrary input and image; see the header.
#include "support/dialogue_property.h"

#include <algorithm>

#include "support/fuzz_input.h"

#include "dialogue/dialogue.h"

namespace {

// Turns one fuzz input into a scripted run and an image, runs the dialogue on them, and judges the
// run only by what it left behind: signal, status, files and output. CheckDialogue returns at the
// first violation, so later checks lean on earlier ones, as the byte comparison leans on equal
// lengths. The block and the closing report are recognised by their shape alone.
constexpr size_t BlockSize = 36;

bool HasFrame(const std::string& Block)
{
    // The size test comes first because it keeps the fixed indices in range; an image shorter than
    // a block reaches this as an empty string.
    return Block.size() == BlockSize && Block[0] == '\x00' && Block[1] == '\xFF' && Block[34] == '\xFF' &&
           Block[35] == '\x00';
}

bool IsHexDigit(char Each) { return (Each >= '0' && Each <= '9') || (Each >= 'A' && Each <= 'F'); }

// The status in a report line that ends Output, or -1 when none ends it.
int ReportAtEnd(const std::string& Output)
{
    // 14 for the opening words, 3 digits, 4 for " at ", 4 hex digits, a colon, 4 hex digits and 3
    // for the full stop and line end.
    constexpr size_t Length = 33;
    if (Output.size() < Length)
        return -1;
    const std::string Line = Output.substr(Output.size() - Length);
    // An address of 0000:0000 is refused as well, so a report carrying it counts as no report.
    if (Line.compare(0, 14, "Runtime error ") != 0 || Line.compare(17, 4, " at ") != 0 || Line[25] != ':' ||
        Line.compare(30, 3, ".\r\n") != 0 || Line.compare(21, 9, "0000:0000") == 0)
        return -1;
    for (size_t At : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u})
        if (!IsHexDigit(Line[At]))
            return -1;
    int Code = 0;
    for (size_t At = 14; At < 17; ++At) {
        if (Line[At] < '0' || Line[At] > '9')
            return -1;
        Code = Code * 10 + (Line[At] - '0');
    }
    return Code;
}

} // namespace

DialogueCase SplitDialogueInput(const uint8_t* Data, size_t Size)
{
    DialogueCase Case;
    uint8_t Options = 0;
    size_t At = SplitOptionsAndImage(Data, Size, Options, Case.image);
    Case.setup.input.assign(reinterpret_cast<const char*>(Data + At), Size - At);
    Case.setup.outputIsDevice = (Options & 1) != 0;
    Case.setup.inputIsConsoleLines = (Options & 2) != 0;
    if ((Options & 4) != 0)
        Case.setup.environment.push_back("87=N");
    // The script gets the image's bytes while Case.image keeps them as the state before the run,
    // which CheckDialogue compares with.
    Case.setup.files.push_back({"fw.bin", Case.image, (Options & 8) != 0});
    return Case;
}

std::string JoinDialogueInput(uint8_t Options, const std::string& ImageBytes, const std::string& Input)
{
    return JoinOptionsAndImage(Options, ImageBytes) + Input;
}

std::string CheckDialogue(const DialogueCase& Case)
{
    const Outcome Done = RunScripted(Case.setup, [] { RunDialogue(); });

    if (Done.signal != 0)
        return "the run was killed by signal " + std::to_string(Done.signal);
    if (Done.status < 0)
        return "the run did not end through the run frame's exit";
    if (Done.files.size() != 1)
        return "the image is missing afterwards";

    // The image: its length, its code, and its block.
    const std::string& Before = Case.image;
    const std::string& After = Done.files[0].bytes;
    if (After.size() != Before.size())
        return "the image's length changed from " + std::to_string(Before.size()) + " to " +
               std::to_string(After.size());
    // An image of 56 bytes has 20 bytes of code; one of 35 is all code, so no byte of it may
    // change.
    const size_t Code = Before.size() >= BlockSize ? Before.size() - BlockSize : Before.size();
    if (After.compare(0, Code, Before, 0, Code) != 0)
        return "a byte before the image's last 36 changed";
    if (After != Before) {
        if (!HasFrame(Before.substr(Code)))
            return "the block changed although its frame did not match";
        if (Done.status != 0)
            return "the block changed in a run ending with status " + std::to_string(Done.status);
        if (!HasFrame(After.substr(Code)))
            return "the block written has no frame";
    }

    // The output: the banner first, the report last exactly after a failure.
    static const std::string FirstLine = "# QUARZSET.EXE V1.0\r\n";
    if (Done.output.compare(0, FirstLine.size(), FirstLine) != 0)
        return "the output does not start with the banner";
    const int Reported = ReportAtEnd(Done.output);
    // Statuses 0 and 255 must come without a report. Since -1 alone means none, a report reading
    // 000 after status 0 is still caught below.
    const bool Failed = Done.status != 0 && Done.status != 255;
    if (Failed && Reported != Done.status)
        return "status " + std::to_string(Done.status) + " without its report at the end of the output";
    if (!Failed && Reported >= 0)
        return "a report at the end of a run ending with status " + std::to_string(Done.status);
    return "";
}
