// A scripted platform for running the program's code in a forked child: the
// standard streams, files and environment are in memory, every request is
// logged, and any one request can be made to fail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

struct ScriptedFile {
    std::string name;
    std::string bytes;
    bool readOnly = false;
    bool directory = false;
};

enum class FaultKind : uint8_t { None, Error, ShortTransfer, Break };

struct Script {
    std::string input;                 // standard input bytes
    std::vector<uint32_t> inputChunks; // bytes per read (then 128 each); a console delivers one line per read
    bool inputIsConsoleLines = false;  // deliver one line (through CR LF) per read, like a console
    bool outputIsDevice = false;
    uint64_t outputCapacity = UINT64_MAX; // bytes standard output accepts before short writes
    std::vector<ScriptedFile> files;
    std::vector<std::string> environment;
    uint64_t fileSizeLimit = UINT64_MAX; // what the file-size limit request answers
    bool keepErrors = false; // standard error (handle 2) accepts writes into Outcome.errors
    bool consoleOfItsOwn = false; // what isConsoleOfItsOwn answers (a query, not logged)
    // The FaultAt-th request (1-based, counted over read, write, isCharDevice,
    // open, seek, close, lock, limit, hold, release, flush) fails as FaultKind
    // says; Error uses FaultCode. A break arriving while breaks are held (from
    // hold to release), or inside a request that leaves breaks for the next
    // one (release, flush), is taken at the start of the next request that
    // takes breaks (all others but the device query), which is then not made.
    uint32_t faultAt = 0;
    FaultKind fault = FaultKind::None;
    OsError faultCode = 0;
};

struct Outcome {
    int status = -1;              // exit status; -1 when the child did not exit through Os.exit
    int signal = 0;               // terminating signal of the child, if any
    std::string output;           // every byte written to standard output (writes and putChar)
    std::string errors;           // what standard error took, with keepErrors
    std::vector<uint32_t> writes; // sizes of the write requests to standard output
    std::vector<std::string> requests; // the request log, one line each
    std::vector<ScriptedFile> files;   // files as they are at the end
    bool faultFired = false;
    uint32_t requestCount = 0;
};

// Runs Body in a forked child with Os replaced by the scripted platform. Body
// normally ends through Os.exit; returning from it gives status -1.
Outcome RunScripted(const Script& Setup, const std::function<void()>& Body);

// When set, called in the child as its last step, after its outcome has been
// sent back and just before it exits (a fuzzer hands its coverage back here).
extern void (*ScriptedChildExitHook)();

// The real POSIX table, as it was before any test replaced an entry.
extern const PlatformTable HostOs;
