// inspect IMAGE: the image opened for reading only, its report as text or
// JSON. An image without a block is shown as far as it goes and refused
// (status 1).
#include "commands/face.h"

namespace {

// Says why an image without a block holds none, after what was shown of it;
// false for such an image.
bool HasBlock(const char* Name, const ImageReport& Image)
{
    if (Image.state == ImageState::Framed)
        return true;
    StartError();
    Say(StandardError,
        Image.state == ImageState::Unframed
            ? T("'{name}' holds no block: its last 36 bytes do not carry the frame 00 FF .. FF 00")
            : T("'{name}' is shorter than 36 bytes: it holds no block"),
        {AsTyped("name", Name)});
    EndErrorLine();
    return false;
}

// One image: its report, or the line saying why there is none. Returns the
// image's status.
uint8_t InspectOne(const CommandLine& Line, const char* Name, bool IsOneOfSeveral)
{
    OsHandle Handle = 0;
    if (!TryOpenImage(Name, 0, Handle))
        return ExitTrouble;
    ImageRead Held;
    // Waits while a writer changes the block.
    bool IsRead = TryLockImageShared(Name, Handle) && TryReadImageBlock(Name, Handle, Held);
    if (!TryCloseImage(Name, Handle) || !IsRead)
        return ExitTrouble;

    ImageReport Image;
    if (!TryReportImage(Name, Held, true, Image))
        return ExitTrouble;
    if (Line.isJson) {
        // Several images: one object a line.
        JsonObject Object{&StandardOut, false, IsOneOfSeveral};
        JsonName(Object, "image", Name);
        JsonImageForm(Object, Image);
        JsonImageMembers(Object, Image);
        JsonEnd(Object);
    } else {
        if (IsOneOfSeveral && Name != Line.image)
            Put(StandardOut, "\n");
        TextImageReport(Name, Image, Line.isExact);
    }
    return HasBlock(Name, Image) ? ExitDone : ExitRefused;
}

} // namespace

void RunInspect(const CommandLine& Line)
{
    CheckStreams(Line);
    // Each image in turn, read from the command line itself, so that any
    // number of them takes the same state; the status is the worst of them.
    uint8_t Worst = ExitDone;
    OperandCursor Cursor{};
    while (const char* Name = NextImage(Line, Cursor)) {
        uint8_t Status = InspectOne(Line, Name, Line.imageCount > 1);
        Worst = Status > Worst ? Status : Worst;
    }
    EndCommands(Worst);
}
