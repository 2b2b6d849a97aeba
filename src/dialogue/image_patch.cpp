// The in-place patch of the image: open and lock it for reading and writing,
// read the 36 bytes at its end, and overwrite them with the new block when
// their frame is 00 FF .. FF 00, listing both blocks; otherwise refuse it
// untouched. Every statement is followed by its check, so the first failure
// ends the run there. The lock keeps a second run off the image until this
// one has closed it; the 36 writes are made whole or, when a write is
// refused, stop there, but neither a signal nor the file-size limit stops them.
#include "dialogue/dialogue.h"

#include "runtime/failure.h"

void PatchImage(const Text& Path, bool PathIsCut, const TuningBlock& Block)
{
    // A cut name is handed on as longer than its bytes: no file has it.
    NameByteFile(Image, Path.bytes, uint32_t{Path.length} + (PathIsCut ? 1u : 0u)); // cannot fail: no check

    OpenByteFile(Image, 1);
    CheckIo();

    LockByteFile(Image);
    CheckIo();

    int32_t Size = ByteFileSize(Image);
    CheckIo();

    // The block's first byte: 36 bytes before the end, the eight 4-byte words
    // (32) and the two 2-byte frame marks (4), counted apart as the original
    // did. Computed in 32 bits: negative for an image shorter than the block,
    // whose seek then lies beyond the end, so the first read fails with 100.
    PatchPos = static_cast<int32_t>(static_cast<uint32_t>(Size) - 32u - 4u);

    SeekByteFile(Image, PatchPos);
    CheckIo();

    for (uint8_t Each = 1; Each <= TuningBlockSize; ++Each) {
        ReadByteFile(Image, &OldBlock.bytes[Each], 1);
        CheckIo();
    }

    if (HasBlockFrame(OldBlock)) {
        CheckFileSizeLimit(Image, PatchPos, TuningBlockSize);
        CheckIo();

        SeekByteFile(Image, PatchPos);
        CheckIo();

        HoldInterruptions(); // cannot fail: no check
        for (uint8_t Each = 1; Each <= TuningBlockSize; ++Each) {
            WriteByteFile(Image, &Block.bytes[Each], 1);
            CheckIo();
        }
        ReleaseInterruptions();

        FlushByteFile(Image);
        CheckIo();

        WriteText(ConsoleOut, "  Dane: ");
        WriteText(ConsoleOut, Path);
        WriteText(ConsoleOut, " zamieniono z zapisu: ");
        WriteLineEnd(ConsoleOut);
        CheckIo();

        ListBlock(OldBlock);

        WriteText(ConsoleOut, "  na nastepuj: ");
        WriteLineEnd(ConsoleOut);
        CheckIo();

        ListBlock(Block);

        WriteText(ConsoleOut, "  Plik zostal zmodyfikowany.");
        WriteLineEnd(ConsoleOut);
        CheckIo();
    } else {
        WriteText(ConsoleOut, "  Brak mozliwosci modyfikowania plikow z poprzednich wersji programu!!!!!!");
        WriteLineEnd(ConsoleOut);
        CheckIo();

        WriteText(ConsoleOut, "  Podaj prawidlowy plik do modyfi!");
        WriteLineEnd(ConsoleOut);
        CheckIo();
    }

    CloseByteFile(Image);
    CheckIo();
}
