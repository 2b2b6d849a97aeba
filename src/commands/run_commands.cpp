// The commands' entry: the arithmetic mode from "87", the command line, and
// the command it names; --help and --version answered here.
#include "commands/face.h"

namespace {

constexpr char HelpText[] =
    "Usage: quarzset                 the dialogue: asks for the crystal and the image\n"
    "       quarzset inspect IMAGE [--json]\n"
    "       quarzset patch IMAGE --crystal HZ [--dry-run] [--json]\n"
    "       quarzset patch IMAGE --at SET --measured HZ [--dry-run] [--json]\n"
    "       quarzset patch IMAGE --block HEX [--dry-run] [--json]\n"
    "       quarzset --help | --version\n"
    "\n"
    "Re-targets the firmware image of a DDS signal generator to another crystal.\n"
    "The last 36 bytes of the image hold the block: 00 FF, eight 32-bit tuning\n"
    "words (10 MHz step down to 1 Hz), FF 00.\n"
    "\n"
    "Commands:\n"
    "  inspect IMAGE           show the block, its words, the crystals each word\n"
    "                          allows, the crystal the block was made for and each\n"
    "                          step's real output; never writes the image\n"
    "  patch IMAGE             show the old and the new block, then write the new\n"
    "                          one in place (locked, flushed and read back)\n"
    "\n"
    "Options of patch (one of the first three):\n"
    "  --crystal HZ            the block for a crystal of HZ hertz (the dialogue's\n"
    "                          number syntax: 125000000, 1.25E8, 125e$6 ...)\n"
    "  --at SET --measured HZ  calibration: the generator set to SET hertz (a whole\n"
    "                          number, 1 to 99999999) put out HZ on a counter; the\n"
    "                          block for the crystal this implies\n"
    "  --block HEX             exactly these 36 bytes (72 hexadecimal digits, blanks\n"
    "                          allowed), e.g. an old block a previous patch listed\n"
    "  --dry-run               show, but do not write\n"
    "Options of both:\n"
    "  --json                  one JSON object instead of the text\n"
    "\n"
    "Exit status: 0 done; 1 refused, nothing written (no block frame, image shorter\n"
    "than 36 bytes, a crystal that gives no valid block); 2 usage error, or the\n"
    "image cannot be opened, read or written.\n"
    "Environment: 87=N makes patch compute with the software arithmetic.\n";

} // namespace

void RunCommands(int Count, char** Arguments)
{
    StandardOut.handle = 1;
    StandardError.handle = 2;
    Os.quietOutputSignals(); // a broken pipe or the file-size limit fails a write instead
    StartArithmetic();

    CommandLine Line{};
    ParseCommandLine(Count, Arguments, Line);
    switch (Line.kind) {
    case CommandKind::Help: Put(StandardOut, HelpText); break;
    case CommandKind::Version:
        Put(StandardOut, "quarzset " QUARZSET_VERSION "\n");
        break;
    case CommandKind::Inspect: RunInspect(Line); break;
    case CommandKind::Patch: RunPatch(Line); break;
    }
    EndCommands(ExitDone);
}
