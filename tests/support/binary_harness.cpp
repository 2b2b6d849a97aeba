// Process plumbing for the end-to-end tests: fork, redirect, exec, collect.
#include "support/binary_harness.h"

#include <elf.h>
#include "support/launcher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the tool as a separate process, feeds it input and collects what it writes and how it
// ends, in two ways. RunBinary redirects the standard streams to files, pipes or failing targets
// and returns once the child has ended. PtySession keeps the child on a pseudo-terminal, so a test
// can alternate waiting for output and typing, then call finish for the status. Both fork, prepare
// descriptors in the child and hand over to ExecTool, which does not return.
const std::string BannerAndFirstPrompt =
    "# QUARZSET.EXE V1.0\r\n"
    "  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN \r\n"
    "  Prosze wpisac czest. w Hz bez przecinkow  : ";
const std::string SecondPrompt = "  Podaj nazwe pliku binarnego npGENZFR.BIN ";
const std::string ClosingLine = "# 2ZFR\r\n";

TempDir::TempDir()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy of the pattern.
    std::string Pattern = (std::filesystem::temp_directory_path() / "quarzset-XXXXXX").string();
    std::vector<char> Name(Pattern.begin(), Pattern.end());
    Name.push_back('\0');
    if (mkdtemp(Name.data()) != nullptr)
        Path = Name.data();
    // mkdtemp creates the directory with mode 0700; a child running as another user must also be
    // able to enter it and create files.
    chmod(Path.c_str(), 0777);
}

TempDir::~TempDir()
{
    // A test may have taken rights away from the directory, which would block the removal, so they
    // are restored first. The error_code overloads report failure without throwing from the
    // destructor.
    std::error_code Ignored;
    std::filesystem::permissions(Path, std::filesystem::perms::all, Ignored);
    std::filesystem::remove_all(Path, Ignored);
}

void TempDir::write(const std::string& Name, const std::string& Bytes) const
{
    // The temporary stream is flushed and closed at the end of this statement, so a process
    // started afterwards sees the whole file.
    std::ofstream(file(Name), std::ios::binary) << Bytes;
}

std::string TempDir::read(const std::string& Name) const
{
    std::ifstream In(file(Name), std::ios::binary);
    std::ostringstream All;
    All << In.rdbuf();
    return All.str();
}

namespace {

// Reads until end of file, which a pipe reports only when every write end is closed. A caller must
// therefore close its own copy of the write end first, or this never returns.
std::string Drain(int Fd)
{
    std::string All;
    char Chunk[4096];
    for (;;) {
        ssize_t Got = ::read(Fd, Chunk, sizeof Chunk);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        All.append(Chunk, static_cast<size_t>(Got));
    }
    return All;
}

// The block points into the strings of Entries, so Entries must outlive it and stay unmodified
// until the exec.
std::vector<char*> EnvironmentBlock(std::vector<std::string>& Entries)
{
    std::vector<char*> Block;
    for (std::string& Each : Entries)
        Block.push_back(Each.data());
    Block.push_back(nullptr);
    return Block;
}

} // namespace

// The result borrows its pointers from Arguments, so the vector passed in must live until the
// exec.
std::vector<char*> ToolCommandLine(const std::vector<std::string>& Arguments)
{
    // The tool itself, or a launcher (an emulator) given the tool.
    const char* Launcher[] = {QUARZSET_LAUNCHER_ARGUMENTS nullptr};
    std::vector<char*> Argv;
    // The macro brings its own commas and may be empty; the closing nullptr keeps the array
    // non-empty and is skipped here, since a null in the middle would end the argument list early.
    for (const char* Each : Launcher)
        if (Each != nullptr)
            Argv.push_back(const_cast<char*>(Each));
    Argv.push_back(const_cast<char*>(QUARZSET_BINARY));
    for (const std::string& Each : Arguments)
        Argv.push_back(const_cast<char*>(Each.c_str()));
    Argv.push_back(nullptr);
    return Argv;
}

[[noreturn]] void ExecTool(std::vector<std::string> Environment, const std::vector<std::string>& Arguments)
{
    std::vector<char*> Argv = ToolCommandLine(Arguments);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    if (Environment.empty()) {
        // The test's own environment, but for the locale: the tool speaks
        // English unless a test says otherwise, whatever the shell's locale.
        for (char** Entry = environ; *Entry != nullptr; ++Entry) {
            const std::string Each = *Entry;
            const std::string Name = Each.substr(0, Each.find('='));
            if (Name != "LC_ALL" && Name != "LC_MESSAGES" && Name != "LANG" && Name != "LANGUAGE")
                Environment.push_back(Each);
        }
    }
    std::vector<char*> Block = EnvironmentBlock(Environment);
    execve(Argv[0], Argv.data(), Block.data());
    _exit(127);
}

BinaryRun RunBinary(const BinaryOptions& Options)
{
    TempDir Scratch;
    const std::string& Dir = Options.workDir.empty() ? Scratch.path() : Options.workDir;
    std::string InputFile = Scratch.file(".stdin");
    Scratch.write(".stdin", Options.input);

    int OutPipe[2] = {-1, -1}, ErrPipe[2], InPipe[2] = {-1, -1};
    if (pipe(ErrPipe) != 0)
        return {};
    if (Options.outputKind == OutputKind::File || Options.outputKind == OutputKind::Pipe ||
        Options.outputKind == OutputKind::BrokenPipe)
        if (pipe(OutPipe) != 0)
            return {};
    if (Options.inputKind == InputKind::Pipe && pipe(InPipe) != 0)
        return {};
    // Closed before the fork, so neither process holds a read end and the tool's first write
    // already meets a broken pipe.
    if (Options.outputKind == OutputKind::BrokenPipe)
        close(OutPipe[0]);

    pid_t Child = fork();
    if (Child == 0) {
        if (chdir(Dir.c_str()) != 0)
            _exit(126);
        // Standard input.
        switch (Options.inputKind) {
        case InputKind::File: {
            int Fd = open(InputFile.c_str(), O_RDONLY);
            dup2(Fd, 0);
            close(Fd);
            break;
        }
        case InputKind::Pipe:
            dup2(InPipe[0], 0);
            close(InPipe[0]);
            // If the child kept this write end, it would never see the end of its own standard
            // input.
            close(InPipe[1]);
            break;
        case InputKind::Closed: close(0); break;
        case InputKind::Directory: {
            // Opening a directory for reading succeeds, but each read from it fails, which gives
            // the tool a read error rather than an end of file.
            int Fd = open(Scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
            dup2(Fd, 0);
            close(Fd);
            break;
        }
        }
        // Standard output. A regular file shows what redirection to a file
        // does; the parent reads it back afterwards.
        switch (Options.outputKind) {
        case OutputKind::File: {
            int Fd = open(Scratch.file(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(Fd, 1);
            close(Fd);
            close(OutPipe[0]);
            close(OutPipe[1]);
            break;
        }
        case OutputKind::Pipe:
            dup2(OutPipe[1], 1);
            close(OutPipe[0]);
            close(OutPipe[1]);
            break;
        case OutputKind::BrokenPipe:
            dup2(OutPipe[1], 1);
            close(OutPipe[1]);
            break;
        case OutputKind::DevFull: {
            // The open succeeds and writes fail with ENOSPC, as on a full disk.
            int Fd = open("/dev/full", O_WRONLY);
            dup2(Fd, 1);
            close(Fd);
            break;
        }
        case OutputKind::Closed: close(1); break;
        }
        dup2(ErrPipe[1], 2);
        close(ErrPipe[0]);
        close(ErrPipe[1]);
        // Only root can switch users; otherwise the option has no effect. The group goes first,
        // because after setuid the process would lack the right to change it.
        if (Options.runAsUser != 0 && geteuid() == 0) {
            if (setgid(Options.runAsUser) != 0 || setuid(Options.runAsUser) != 0)
                _exit(125);
        }
        ExecTool(Options.environment, Options.arguments);
    }
    close(ErrPipe[1]);
    BinaryRun Run;
    const bool ReaderExitsEarly = Options.outputKind == OutputKind::Pipe && Options.outputReaderExitsAfter > 0;
    if (ReaderExitsEarly) {
        close(OutPipe[1]);
        char Chunk[4096];
        while (Run.output.size() < Options.outputReaderExitsAfter) {
            // Caps the last read so that the reader stops at the exact count: for 5000 bytes it
            // asks for 4096, then at most 904.
            size_t Want = std::min(sizeof Chunk, Options.outputReaderExitsAfter - Run.output.size());
            ssize_t Got = ::read(OutPipe[0], Chunk, Want);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0)
                break;
            Run.output.append(Chunk, static_cast<size_t>(Got));
        }
        close(OutPipe[0]);
    }
    if (InPipe[0] >= 0) {
        close(InPipe[0]);
        // The tool may exit without reading all its input. The write then returns an error and
        // ends the loop instead of killing the test process.
        signal(SIGPIPE, SIG_IGN);
        size_t Sent = 0;
        while (Sent < Options.input.size()) {
            ssize_t Put = ::write(InPipe[1], Options.input.data() + Sent, Options.input.size() - Sent);
            if (Put <= 0)
                break;
            Sent += static_cast<size_t>(Put);
        }
        close(InPipe[1]);
    }
    if (Options.outputKind == OutputKind::Pipe && !ReaderExitsEarly) {
        close(OutPipe[1]);
        Run.output = Drain(OutPipe[0]);
        close(OutPipe[0]);
    } else if (Options.outputKind == OutputKind::BrokenPipe) {
        close(OutPipe[1]);
    }
    Run.errors = Drain(ErrPipe[0]);
    close(ErrPipe[0]);
    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(Status))
        Run.status = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        Run.signal = WTERMSIG(Status);
    // Read only after the wait, when the tool can no longer add to the file.
    if (Options.outputKind == OutputKind::File)
        Run.output = Scratch.read(".stdout");
    return Run;
}

BinaryRun RunBinary(const std::string& Input, const std::string& Dir, std::vector<std::string> Environment)
{
    BinaryOptions Options;
    Options.input = Input;
    Options.workDir = Dir;
    Options.environment = std::move(Environment);
    return RunBinary(Options);
}

PtySession::PtySession(const std::string& Dir, std::vector<std::string> Environment)
{
    pid_t Pid = forkpty(&Master, nullptr, nullptr, nullptr);
    if (Pid == 0) {
        if (chdir(Dir.c_str()) != 0)
            _exit(126);
        // No output processing, so the test sees the bytes the tool wrote
        // (a terminal would otherwise turn each LF into CR LF).
        termios Mode;
        if (tcgetattr(0, &Mode) == 0) {
            Mode.c_oflag &= ~tcflag_t(OPOST);
            tcsetattr(0, TCSANOW, &Mode);
        }
        ExecTool(std::move(Environment));
    }
    Child = Pid;
}

PtySession::~PtySession()
{
    if (Child > 0) {
        kill(Child, SIGKILL);
        waitpid(Child, nullptr, 0);
    }
    if (Master >= 0)
        close(Master);
}

// False covers a timeout, a hang-up and a read error alike; callers can't tell them apart.
bool PtySession::readSome(int TimeoutMs)
{
    pollfd Poll{Master, POLLIN, 0};
    if (poll(&Poll, 1, TimeoutMs) <= 0)
        return false;
    char Chunk[4096];
    ssize_t Got = ::read(Master, Chunk, sizeof Chunk);
    if (Got <= 0)
        return false;
    Output.append(Chunk, static_cast<size_t>(Got));
    return true;
}

// Searches everything received since the session began, so text that arrived earlier matches at
// once without reading.
bool PtySession::waitFor(const std::string& Wanted, int TimeoutMs)
{
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (Output.find(Wanted) == std::string::npos) {
        // Each read gets only the remaining time: with a limit of 1000 ms and 300 ms gone, the
        // next poll waits at most 700.
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0 || !readSome(static_cast<int>(Left.count())))
            return Output.find(Wanted) != std::string::npos;
    }
    return true;
}

void PtySession::type(const std::string& Bytes)
{
    if (::write(Master, Bytes.data(), Bytes.size()) < 0)
        return;
}

// Returns the exit status, or -1 both for a timeout, after killing the child, and for death by a
// signal; only the latter sets Signal.
int PtySession::finish(int TimeoutMs)
{
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (std::chrono::steady_clock::now() < Deadline && readSome(50)) {
    }
    int Status = 0;
    for (;;) {
        pid_t Done = waitpid(Child, &Status, WNOHANG);
        if (Done == Child)
            break;
        if (std::chrono::steady_clock::now() >= Deadline) {
            kill(Child, SIGKILL);
            waitpid(Child, &Status, 0);
            Child = -1;
            return -1;
        }
        // Reading continues while waiting, because a tool blocked on a full terminal buffer could
        // not exit.
        readSome(20);
    }
    // Output written just before the exit can still sit in the terminal.
    while (readSome(20)) {
    }
    // The child has been reaped, so the destructor must not signal a process number that may be
    // reused.
    Child = -1;
    if (WIFSIGNALED(Status)) {
        Signal = WTERMSIG(Status);
        return -1;
    }
    return WEXITSTATUS(Status);
}

// Looks for a PT_INTERP program header, which names the dynamic loader. A file that can't be
// opened or is shorter than the header also gives false.
bool BinaryNeedsLoader()
{
    int Fd = ::open(QUARZSET_BINARY, O_RDONLY);
    Elf64_Ehdr Header{};
    bool Needs = false;
    if (Fd >= 0 && ::read(Fd, &Header, sizeof Header) == sizeof Header) {
        for (int Each = 0; Each < Header.e_phnum; ++Each) {
            Elf64_Phdr Program{};
            // Entries are e_phentsize apart: with a table at 64 and entries of 56 bytes, entry 2
            // starts at 176.
            off_t At = static_cast<off_t>(Header.e_phoff + uint64_t(Each) * Header.e_phentsize);
            if (pread(Fd, &Program, sizeof Program, At) == sizeof Program && Program.p_type == PT_INTERP)
                Needs = true;
        }
    }
    if (Fd >= 0)
        ::close(Fd);
    return Needs;
}
