// inspect IMAGE: the image opened for reading only, its block found and
// decoded, the crystals of its words, as text or JSON. An image without a
// block is shown as far as it goes and refused (status 1).
#include "commands/face.h"

namespace {

// Refuses an image without a block, after what was shown of it.
void RefuseWithoutBlock(const char* Name, const ImageBlock& Held)
{
    if (Held.isFramed)
        return;
    StartError();
    Put(StandardError, "'");
    PutNameText(StandardError, Name);
    Put(StandardError, Held.isShort ? "' is shorter than 36 bytes: it holds no block"
                                     : "' holds no block: its last 36 bytes do not carry the frame 00 FF .. FF 00");
    FailWith(ExitRefused);
}

} // namespace

void RunInspect(const CommandLine& Line)
{
    OsHandle Handle = OpenImage(Line.image, 0);
    LockImageShared(Line.image, Handle); // waits while a writer changes the block
    ImageBlock Held;
    ReadImageBlock(Line.image, Handle, Held);
    CloseImage(Line.image, Handle);

    BlockCrystals Found{};
    if (Held.isFramed) {
        BlockWords Words;
        DecodeWords(Held.block, Words);
        FindBlockCrystals(Words, Found);
    }
    const BlockCrystals* Crystals = Held.isFramed ? &Found : nullptr;
    if (Line.isJson) {
        JsonObject Object{&StandardOut, false};
        JsonImageMembers(Object, Line.image, Held, Crystals);
        Put(StandardOut, "\n}\n");
    } else {
        TextImageReport(Line.image, Held, Crystals);
    }
    RefuseWithoutBlock(Line.image, Held);
}
