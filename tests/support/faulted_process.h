// The built binary as a process of its own under a real condition: limits and
// signal dispositions set in the child before the exec, runs started side by
// side, and runs whose writes to the image stop under ptrace, so that a real
// signal arrives in the middle of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

// True when the tool runs through a launcher (an emulator): the limits and the
// tracing then act on the launcher, not on the tool, and such tests skip.
bool RunsThroughLauncher();

struct SpawnOptions {
    std::string workDir;
    std::string input;      // standard input: a file of these bytes
    bool inputIsPipe = false; // or a pipe, fed by feed() and closed by it
    std::string outputFile; // standard output (default: workDir/.stdout)
    std::vector<std::string> arguments; // the tool's arguments (none: the dialogue)
    // In the child before the exec, after the signals and mask are reset:
    // limits, ignored signals.
    std::function<void()> inChild;
    // With tracing: called at the entry of each one-byte write to a
    // descriptor above 2 (the image's writes), with its number from 1; a
    // signal it returns (0 for none) is sent to the run right then, while the
    // write waits to be made.
    std::function<int(int ImageWrite)> atImageWrite;
    // With tracing: called at the entry of every system call with its number
    // and arguments, while the call waits to be made; a signal it returns (0
    // for none) is sent to the run right then.
    std::function<int(long Number, const unsigned long long* Arguments)> atSystemCall;
    // Standard error: this file (default: /dev/null).
    std::string errorFile;
};

struct SpawnResult {
    int status = -1; // exit status, -1 when ended by a signal
    int signal = 0;
    std::string output;
    std::string errors; // what went to errorFile, when one was given
};

class Spawned {
public:
    explicit Spawned(SpawnOptions Given);
    ~Spawned();
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    int pid() const { return Child; }
    // Writes to the input pipe, then closes it when Close.
    void feed(const std::string& Bytes, bool Close);
    // Waits for the end (following the tracing, when asked for); the run is
    // killed after TimeoutMs.
    SpawnResult finish(int TimeoutMs = 10000);

private:
    SpawnOptions Options;
    int Child = -1;
    int InputPipe = -1;
    bool Traced = false;
};

// Whether process Pid waits for a lock (a line "->" of /proc/locks names it).
bool WaitsForLock(int Pid);

// Polls Condition every 2 ms for at most TimeoutMs; its last answer.
bool Eventually(const std::function<bool()>& Condition, int TimeoutMs = 5000);
