// The console as the commands meet it: their UTF-8 text written as
// characters through the wide console call, whatever the console's code
// page, and whether the console is the process's own (made for it alone, to
// close with it).
#include "runtime/platform/win32_host.h"

#include <initializer_list>

namespace {

// The bytes of a sequence that Lead starts; 1 for a byte that starts none
// (the conversion makes it U+FFFD on its own).
uint32_t SequenceLength(uint8_t Lead)
{
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return 4;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return 3;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return 2;
    return 1;
}

// How many of the last bytes of Bytes[0, Count) begin a character that goes
// on past Count: 0 to 3.
uint32_t OpenTail(const uint8_t* Bytes, uint32_t Count)
{
    for (uint32_t Back = 1; Back <= 3 && Back <= Count; ++Back) {
        uint8_t Byte = Bytes[Count - Back];
        if (Byte < 0x80 || Byte >= 0xC0)
            return SequenceLength(Byte) > Back ? Back : 0;
    }
    return 0;
}

// The start of a character split by the end of the last write, per slot.
struct HeldCharacter {
    uint8_t bytes[4];
    uint32_t count;
};
HeldCharacter Held[2];

// One pass of the conversion: at most this many bytes, so that the UTF-16
// (never more units than bytes) fits the buffer.
constexpr uint32_t PassBytes = 4096;
wchar_t PassUnits[PassBytes];

bool WriteWhole(HANDLE Host, const uint8_t* Bytes, uint32_t Count)
{
    while (Count > 0) {
        uint32_t Take = Count <= PassBytes ? Count : PassBytes - OpenTail(Bytes, PassBytes);
        int Units = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(Bytes), static_cast<int>(Take),
                                        PassUnits, static_cast<int>(PassBytes));
        if (Units <= 0)
            return false;
        const wchar_t* At = PassUnits;
        DWORD Left = static_cast<DWORD>(Units);
        while (Left > 0) {
            DWORD Put = 0;
            if (!WriteConsoleW(Host, At, Left, &Put, nullptr))
                return false;
            if (Put == 0) {
                SetLastError(ERROR_WRITE_FAULT);
                return false;
            }
            At += Put;
            Left -= Put;
        }
        Bytes += Take;
        Count -= Take;
    }
    return true;
}

} // namespace

bool WriteConsoleText(HANDLE Host, uint32_t Slot, const uint8_t* Bytes, uint32_t Count)
{
    HeldCharacter& Start = Held[Slot];
    // First the character the last write left open, completed from Bytes.
    if (Start.count > 0) {
        uint32_t Needed = SequenceLength(Start.bytes[0]);
        while (Start.count < Needed && Count > 0 && (*Bytes & 0xC0) == 0x80) {
            Start.bytes[Start.count++] = *Bytes++;
            --Count;
        }
        if (Start.count < Needed && Count == 0)
            return true; // still open: the next write goes on with it
        uint32_t Whole = Start.count;
        Start.count = 0;
        if (!WriteWhole(Host, Start.bytes, Whole))
            return false;
    }
    uint32_t Tail = OpenTail(Bytes, Count);
    if (!WriteWhole(Host, Bytes, Count - Tail))
        return false;
    for (uint32_t Each = 0; Each < Tail; ++Each)
        Start.bytes[Each] = Bytes[Count - Tail + Each];
    Start.count = Tail;
    return true;
}

// A console made from the desktop holds the process alone; a shell's holds
// the shell too. Each standard handle must be at it: with one redirected the
// process was started by a program, which shows what it wrote.
bool Win32IsConsoleOfItsOwn()
{
    for (DWORD Standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        if (!IsConsoleHandle(GetStdHandle(Standard)))
            return false;
    DWORD Processes[2];
    return GetConsoleProcessList(Processes, 2) == 1;
}
