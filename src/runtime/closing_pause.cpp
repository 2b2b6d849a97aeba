// The line and the wait for Enter before a run ends in a console of its own.
#include "runtime/closing_pause.h"

void PauseInConsoleOfItsOwn(OsHandle Handle, const char* Line, bool IsText)
{
    if (!Os.isConsoleOfItsOwn())
        return;
    uint32_t Count = 0;
    while (Line[Count] != '\0')
        ++Count;
    const uint8_t* Bytes = reinterpret_cast<const uint8_t*>(Line);
    while (Count > 0) {
        uint32_t Done = 0;
        if ((IsText ? Os.writeText : Os.write)(Handle, Bytes, Count, Done) != 0 || Done == 0)
            break;
        Bytes += Done;
        Count -= Done;
    }
    // A console hands over one typed line per read.
    uint8_t Typed[128];
    for (;;) {
        uint32_t Done = 0;
        if (Os.read(0, Typed, sizeof Typed, Done) != 0 || Done == 0)
            return;
        for (uint32_t Each = 0; Each < Done; ++Each)
            if (Typed[Each] == '\r' || Typed[Each] == '\n')
                return;
    }
}
