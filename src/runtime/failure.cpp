// Start-up, the I/O check, the stack check and the termination sequence:
// close the console streams, reinstate the recorded handlers, write the
// failure report after a failure only, pause in a console of the process's
// own, exit with the code.
#include "runtime/failure.h"

#include <initializer_list>

#include "runtime/arithmetic.h"
#include "runtime/closing_pause.h"
#include "runtime/platform/platform.h"
#include "runtime/hex_digit.h"
#include "runtime/text_stream.h"

FailureCode PendingIoError;

namespace {

uintptr_t StackBase;   // the stack position at start-up, bottom + StackSize
uint16_t StackLimit;
bool Terminating;
bool InterruptionsHeld;
const char* ClosingPause;

void OnBreakRequest()
{
    if (!Terminating)
        EndRun(Failure::Break);
}

void OnDivideFault(const void* CodeAddress) { RunErrorAt(Failure::DivisionByZero, LocationOfCode(CodeAddress)); }

void WriteReport(FailureCode Code, FailureLocation Location)
{
    static constexpr char Lead[] = "Runtime error ";
    for (char Each : Lead)
        if (Each != '\0')
            Os.putChar(static_cast<uint8_t>(Each));
    uint8_t Low = static_cast<uint8_t>(Code & 0xFF);
    Os.putChar(static_cast<uint8_t>('0' + Low / 100));
    Os.putChar(static_cast<uint8_t>('0' + Low / 10 % 10));
    Os.putChar(static_cast<uint8_t>('0' + Low % 10));
    for (char Each : {' ', 'a', 't', ' '})
        Os.putChar(static_cast<uint8_t>(Each));
    for (int Shift = 12; Shift >= 0; Shift -= 4)
        Os.putChar(static_cast<uint8_t>(HexDigits[(Location.segment >> Shift) & 0xF]));
    Os.putChar(':');
    for (int Shift = 12; Shift >= 0; Shift -= 4)
        Os.putChar(static_cast<uint8_t>(HexDigits[(Location.offset >> Shift) & 0xF]));
    Os.putChar('.');
    Os.putChar('\r');
    Os.putChar('\n');
}

[[noreturn]] void Terminate(FailureCode Code, FailureLocation Location)
{
    if (Terminating) {
        Os.exit(static_cast<uint8_t>(Code & 0xFF)); // a fault inside termination itself
        __builtin_unreachable();
    }
    Terminating = true;
    // A failure in the middle of what was held ends the hold: the run ends
    // anyway, and nothing is to wait for it.
    if (InterruptionsHeld)
        ReleaseInterruptions();
    // No termination hooks are installed by this program.
    CloseConsoleStreams();
    ReinstateArithmetic();
    Os.reinstateSignals();
    if (Location.segment != 0 || Location.offset != 0)
        WriteReport(Code, Location);
    // After a break the user has asked to stop: no pause.
    if (ClosingPause != nullptr && Code != Failure::Break)
        PauseInConsoleOfItsOwn(1, ClosingPause);
    Os.exit(static_cast<uint8_t>(Code & 0xFF));
    __builtin_unreachable(); // the table's exit never returns
}

} // namespace

FailureLocation LocationOfCode(const void* CodeAddress)
{
    uint32_t Address = Os.codeAddress(CodeAddress);
    if (Address == 0)
        Address = 1; // no failure may claim the empty location
    return {static_cast<uint16_t>(Address >> 16), static_cast<uint16_t>(Address & 0xFFFF)};
}

FailureLocation LocationOfCall(const void* ReturnAddress)
{
    return LocationOfCode(static_cast<const uint8_t*>(ReturnAddress) - 1);
}

void StartRuntime()
{
    // The frame address, not that of a local: a local may live elsewhere (an
    // address sanitizer moves such locals off the machine stack).
    StackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    StackLimit = 0;
    Terminating = false;
    InterruptionsHeld = false;
    ClosingPause = nullptr;
    PendingIoError = 0;
    Os.takeOverSignals(FaultHandlers{OnBreakRequest, OnDivideFault});
    OpenConsoleStreams();
}

[[gnu::noinline]] void CheckIo()
{
    if (PendingIoError == 0)
        return;
    RunErrorAt(PendingIoError, LocationOfCall(__builtin_return_address(0)));
}

[[gnu::noinline]] void RunError(FailureCode Code)
{
    Terminate(Code, LocationOfCall(__builtin_return_address(0)));
}

void RunErrorAt(FailureCode Code, FailureLocation Location) { Terminate(Code, Location); }

void EndRun(FailureCode Code) { Terminate(Code, FailureLocation{0, 0}); }

void SetClosingPause(const char* Line) { ClosingPause = Line; }

void HoldInterruptions()
{
    Os.holdSignals();
    InterruptionsHeld = true;
}

void ReleaseInterruptions()
{
    InterruptionsHeld = false;
    Os.releaseSignals();
}

void SetStackLimit(uint16_t Limit) { StackLimit = Limit; }

[[gnu::noinline]] void StackCheck(uint16_t Size)
{
    uintptr_t Top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t Used = StackBase > Top ? StackBase - Top : 0;
    uint32_t Position = Used >= StackSize ? 0 : static_cast<uint32_t>(StackSize - Used);
    uint32_t Needed = uint32_t{Size} + StackReserve;
    if (Needed > 65535 || Position <= Needed || Position - Needed < StackLimit)
        Terminate(Failure::StackOverflow, LocationOfCall(__builtin_return_address(0)));
}
