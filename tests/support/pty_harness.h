// Runs the built program as a user would: on a pseudo-terminal, keys typed
// one by one, or with its standard streams redirected; reports how it ended.
#pragma once

#include <string>

#include <sys/types.h>

struct ProgramEnd {
    bool hasEnded = false; // within the time allowed; otherwise it was killed
    int status = -1;       // the exit status, when it exited
    int signal = 0;        // the signal that ended it, if any
};

// The program on the slave side of a pseudo-terminal in its default
// (line-editing, echoing) modes, as its controlling terminal; Screen
// collects everything the master side has read so far.
struct PtyRun {
    int master = -1;
    pid_t child = -1;
    std::string screen;
};

// Starts the program on a new pseudo-terminal. False when that failed.
bool StartOnPty(PtyRun& Run);
// Reads from the terminal until Screen holds Wanted; false after TimeoutMs.
bool AwaitScreen(PtyRun& Run, const std::string& Wanted, int TimeoutMs = 5000);
// Types the keys: "\r" is Enter, "\x04" Ctrl-D, "\x03" Ctrl-C.
void TypeKeys(PtyRun& Run, const std::string& Keys);
// Reads the terminal until the program has ended and its output is drained;
// kills it after TimeoutMs.
ProgramEnd AwaitEnd(PtyRun& Run, int TimeoutMs = 5000);

// Runs the program with Input on standard input (a pipe, closed after the
// input) and OutputFd as standard output; standard error goes to /dev/null.
// SIGPIPE has its default action in the program, whatever the caller's is.
ProgramEnd RunRedirected(const std::string& Input, int OutputFd, int TimeoutMs = 5000);
