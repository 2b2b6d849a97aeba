// Runs the built quarzset binary as a user would: in a temporary directory,
// standard input from given bytes, standard output captured byte for byte,
// or on a pseudo-terminal for what depends on a terminal.
#pragma once

#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return Path; }
    std::string file(const std::string& Name) const { return Path + "/" + Name; }
    void write(const std::string& Name, const std::string& Bytes) const;
    std::string read(const std::string& Name) const;

private:
    std::string Path;
};

enum class InputKind { File, Pipe, Closed, Directory };
enum class OutputKind { File, Pipe, DevFull, Closed, BrokenPipe };

struct BinaryOptions {
    std::string input;
    InputKind inputKind = InputKind::File;
    OutputKind outputKind = OutputKind::File;
    std::string workDir;                  // default: a fresh temporary directory
    // Replaces the environment when not empty ("NAME=value"); when empty the
    // tool gets the test's own, without the locale's variables (LC_ALL,
    // LC_MESSAGES, LANG, LANGUAGE), so that it speaks English.
    std::vector<std::string> environment;
    std::vector<std::string> arguments;   // the tool's arguments (none: the dialogue)
    unsigned runAsUser = 0;               // when non-zero and running as root, drop to this uid
    // With OutputKind::Pipe and more than 0: the reader takes this many bytes
    // of output, then exits (closes its end), and only then is input sent.
    size_t outputReaderExitsAfter = 0;
};

struct BinaryRun {
    int status = -1; // exit status, -1 when killed by a signal
    int signal = 0;
    std::string output; // standard output (empty for DevFull, Closed, BrokenPipe)
    std::string errors; // standard error
};

BinaryRun RunBinary(const BinaryOptions& Options);

// Whether the binary needs the dynamic loader, which opens libraries itself
// (a sanitizer build): under a descriptor limit of 3 it would not start at all.
bool BinaryNeedsLoader();

// Shorthand: input bytes, run in Dir.
BinaryRun RunBinary(const std::string& Input, const std::string& Dir, std::vector<std::string> Environment = {});

// A run on a pseudo-terminal: the binary's standard input and output are the
// terminal's slave side; the test types and reads on the master side.
class PtySession {
public:
    explicit PtySession(const std::string& Dir, std::vector<std::string> Environment = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    // Reads until Wanted has appeared in the output so far; false on timeout.
    bool waitFor(const std::string& Wanted, int TimeoutMs = 5000);
    void type(const std::string& Bytes);
    // Waits for the exit, reading everything still to come; the status or -1.
    int finish(int TimeoutMs = 5000);
    const std::string& output() const { return Output; }
    int signal() const { return Signal; }

private:
    bool readSome(int TimeoutMs);
    int Master = -1;
    int Child = -1;
    int Signal = 0;
    std::string Output;
};

// In a child process: replaces it by the tool (through the build's launcher,
// such as an emulator, when there is one), signals and mask back to their
// defaults. Environment replaces the environment when not empty.
// The command line that runs the tool with Arguments: through the launcher of
// a cross build where there is one; ends with nullptr, for execv.
std::vector<char*> ToolCommandLine(const std::vector<std::string>& Arguments);
[[noreturn]] void ExecTool(std::vector<std::string> Environment = {}, const std::vector<std::string>& Arguments = {});

// Standard answers and texts of the dialogue.
extern const std::string BannerAndFirstPrompt;
extern const std::string SecondPrompt;
extern const std::string ClosingLine;
