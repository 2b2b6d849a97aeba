// The run frame: start-up, the one pending I/O failure word, the checks that
// end a run, and the single termination sequence through which every run ends.
#pragma once

#include <cstdint>

#include "runtime/failure_codes.h"

// The code position at which a failure was detected, as segment:offset (the
// high and low 16 bits of the link-time code address). 0000:0000 means none.
struct FailureLocation {
    uint16_t segment;
    uint16_t offset;
};

// Set by a failing console or byte-file operation; never reset by the tool.
extern FailureCode PendingIoError;

// Zero all state, take over the break request, the integer division fault and
// the broken-output signal, open ConsoleIn and ConsoleOut. First call of a run.
void StartRuntime();

// Returns when PendingIoError is 0; otherwise ends the run with that code,
// located at the statement that called it.
void CheckIo();

// Ends the run with a failure report located at the caller's call site.
[[noreturn]] void RunError(FailureCode Code);

// Ends the run with a failure report at an explicit location.
[[noreturn]] void RunErrorAt(FailureCode Code, FailureLocation Location);

// Ends the run without a report (location 0000:0000): 0 normal, 255 break.
[[noreturn]] void EndRun(FailureCode Code);

// The line the termination sequence writes to standard output, last, in a
// console of the process's own before it waits for Enter there
// (PauseInConsoleOfItsOwn): not after a break, which asks to stop, and not
// while none is set (StartRuntime clears it). Line stays valid to the end.
void SetClosingPause(const char* Line);

// Holds the break request and the signals that end a process (terminate,
// hang-up, quit) from here to ReleaseInterruptions, so that what lies between
// is done whole; a break that was pending is taken here. Released, they act
// as on arrival: a termination signal ends the process at once, a break ends
// the run at the next request. The termination sequence releases them first.
void HoldInterruptions();
void ReleaseInterruptions();

// Called with the size of a routine's local storage at its entry; ends the run
// with 202 at the caller's call site when the stack could not hold it. Its
// callers: RunDialogue, once at the start (its frame holds one ExtendedReal),
// and WriteHexByte (no locals), once for each byte listed. No other routine
// makes the check.
void StackCheck(uint16_t Size);

// The lowest stack position a routine may reach: 0, or 230 with software
// arithmetic, which keeps its registers at the bottom of the stack.
void SetStackLimit(uint16_t Limit);

// The location naming a code address of this program. ReturnAddress forms
// name the call instruction before a return address.
FailureLocation LocationOfCode(const void* CodeAddress);
FailureLocation LocationOfCall(const void* ReturnAddress);

// The size of the run's stack, measured from the position at start-up.
inline constexpr uint32_t StackSize = 16384;
inline constexpr uint32_t StackReserve = 512;
