// inspect IMAGE: the image opened for reading only, its report as text or
// JSON. An image without a block is shown as far as it goes and refused
// (status 1).
#include "commands/face.h"

namespace {

// Refuses an image without a block, after what was shown of it.
void RefuseWithoutBlock(const char* Name, const ImageReport& Image)
{
    if (Image.state == ImageState::Framed)
        return;
    StartError();
    Put(StandardError, "'");
    PutNameText(StandardError, Name);
    Put(StandardError, Image.state == ImageState::Unframed
                           ? "' holds no block: its last 36 bytes do not carry the frame 00 FF .. FF 00"
                           : "' is shorter than 36 bytes: it holds no block");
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

    ImageReport Image;
    ReportHeldImage(Held, Image);
    if (Line.isJson) {
        JsonObject Object{&StandardOut, false};
        JsonText(Object, "image", Line.image);
        JsonImageMembers(Object, Image);
        JsonEnd(Object);
    } else {
        TextImageReport(Line.image, Image, Line.isExact);
    }
    RefuseWithoutBlock(Line.image, Image);
}
