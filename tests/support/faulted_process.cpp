// Spawned and traced runs of the built binary.
#include "support/faulted_process.h"
#include "support/binary_harness.h"
#include "support/launcher.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the built binary in a child process, optionally under ptrace, and collects its ending and
// output. The constructor forks and prepares descriptors and signals; feed() supplies a pipe's
// input, and finish() follows the child to its end and reads the output files. The tracing
// callbacks are called from finish(), so a traced run gets beyond its next stop only while
// finish() is working. A positive Child means a process still to be reaped, which the destructor
// kills if finish() has not run. The launcher test looks at the first element of a list closed by
// nullptr, which is null when the build supplies no launcher arguments.
bool RunsThroughLauncher()
{
    const char* Launcher[] = {QUARZSET_LAUNCHER_ARGUMENTS nullptr};
    return Launcher[0] != nullptr;
}

Spawned::Spawned(SpawnOptions Given) : Options(std::move(Given))
{
    if (Options.outputFile.empty())
        Options.outputFile = Options.workDir + "/.stdout";
    // The input file's name derives from the output file's, so runs side by side in one directory
    // need different output files, or they would overwrite each other's input as well.
    const std::string InputFile = Options.outputFile + ".in";
    std::ofstream(InputFile, std::ios::binary) << Options.input;
    int Pipe[2] = {-1, -1};
    // Without a pipe nothing is started: Child stays -1, and finish() returns the default result
    // with status -1.
    if (Options.inputIsPipe && pipe(Pipe) != 0)
        return;
    Traced = static_cast<bool>(Options.atImageWrite) || static_cast<bool>(Options.atSystemCall);
    pid_t Pid = fork();
    if (Pid == 0) {
        // The child opens its files after this change of directory, while the parent uses the same
        // names from its own, so the paths should be absolute.
        if (chdir(Options.workDir.c_str()) != 0)
            _exit(126);
        int In = Options.inputIsPipe ? Pipe[0] : open(InputFile.c_str(), O_RDONLY);
        int Out = open(Options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(In, 0);
        dup2(Out, 1);
        int Errors = Options.errorFile.empty() ? open("/dev/null", O_WRONLY)
                                               : open(Options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(Errors, 2);
        // This also closes the child's copy of the pipe's write end. If that stayed open, the tool
        // would never see the end of its input.
        for (int Fd = 3; Fd < 64; ++Fd)
            close(Fd);
        // Ignored signals and the blocked mask survive an exec. A child would otherwise inherit,
        // for example, the ignored SIGPIPE that feed() sets in the test process.
        for (int Signal : {SIGINT, SIGPIPE, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ})
            signal(Signal, SIG_DFL);
        sigset_t None;
        sigemptyset(&None);
        sigprocmask(SIG_SETMASK, &None, nullptr);
        if (Options.inChild)
            Options.inChild();
        if (Traced) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            // Stopping here gives the parent time to set the trace options before the exec takes
            // place.
            raise(SIGSTOP);
        }
        // Through the launcher where there is one (an emulator of a cross
        // build); a test whose condition would act on the launcher skips.
        std::vector<char*> Argv = ToolCommandLine(Options.arguments);
        execvp(Argv[0], Argv.data());
        _exit(127);
    }
    Child = Pid;
    if (Options.inputIsPipe) {
        // With the parent's read end closed, a write after the tool has ended fails instead of
        // filling a pipe that nobody reads.
        close(Pipe[0]);
        InputPipe = Pipe[1];
    }
    if (Traced) {
        int Status = 0;
        waitpid(Child, &Status, 0); // the child's own stop before the exec
        // TRACESYSGOOD marks system call stops with bit 0x80, which finish() uses to tell them
        // from other traps. EXITKILL ends the child if the test process dies.
        ptrace(PTRACE_SETOPTIONS, Child, nullptr,
               PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
        ptrace(PTRACE_SYSCALL, Child, nullptr, nullptr);
    }
}

Spawned::~Spawned()
{
    if (InputPipe >= 0)
        close(InputPipe);
    if (Child > 0) {
        kill(Child, SIGKILL);
        waitpid(Child, nullptr, 0);
    }
}

void Spawned::feed(const std::string& Bytes, bool Close)
{
    if (InputPipe < 0)
        return;
    // Writing to a tool that has already exited would otherwise kill the test process. The write
    // now returns an error, and the loop stops there.
    signal(SIGPIPE, SIG_IGN);
    size_t Sent = 0;
    while (Sent < Bytes.size()) {
        ssize_t Put = ::write(InputPipe, Bytes.data() + Sent, Bytes.size() - Sent);
        if (Put <= 0)
            break;
        Sent += static_cast<size_t>(Put);
    }
    if (Close) {
        close(InputPipe);
        InputPipe = -1;
    }
}

SpawnResult Spawned::finish(int TimeoutMs)
{
    SpawnResult Result;
    if (Child <= 0)
        return Result;
    // A pipe still open here would leave a tool that reads to the end of its input waiting for
    // more.
    if (InputPipe >= 0) {
        close(InputPipe);
        InputPipe = -1;
    }
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    int Status = 0;
    int ImageWrites = 0;
    for (;;) {
        pid_t Done = waitpid(Child, &Status, Traced ? __WALL : WNOHANG);
        if (Done == 0) {
            if (std::chrono::steady_clock::now() >= Deadline) {
                kill(Child, SIGKILL);
                waitpid(Child, &Status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done < 0 || WIFEXITED(Status) || WIFSIGNALED(Status))
            break;
        // A stop of the traced run: a system call, the exec, or a signal to
        // hand on.
        int Deliver = 0;
        int Stop = WSTOPSIG(Status);
        if (Stop == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info Info{};
            // A system call stops the run at its entry and again at its exit. Only the entry is
            // taken, so each call reaches the callbacks once.
            if (ptrace(PTRACE_GET_SYSCALL_INFO, Child, sizeof Info, &Info) > 0 &&
                Info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                const unsigned long long* Arguments = reinterpret_cast<const unsigned long long*>(Info.entry.args);
                int Signal = 0;
                if (Options.atSystemCall)
                    Signal = Options.atSystemCall(static_cast<long>(Info.entry.nr), Arguments);
                // The third argument of write is the byte count. When both callbacks are set, the
                // answer given here replaces the one from atSystemCall for such a write.
                if (Options.atImageWrite && Info.entry.nr == SYS_write && Arguments[0] > 2 && Arguments[2] == 1)
                    Signal = Options.atImageWrite(++ImageWrites);
                // The signal later shows up as a stop of its own, and the branch below hands it
                // on.
                if (Signal != 0)
                    kill(Child, Signal);
            }
        } else if (Stop != SIGTRAP) {
            // A traced process receives a signal only if the tracer passes it along when resuming;
            // with 0 the signal would be dropped.
            Deliver = Stop;
        }
        ptrace(PTRACE_SYSCALL, Child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(Deliver)));
    }
    if (WIFEXITED(Status))
        Result.status = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        Result.signal = WTERMSIG(Status);
    // The process is reaped, and its number may be reused, so the destructor must not send a
    // signal to it any more.
    Child = -1;
    std::ifstream Out(Options.outputFile, std::ios::binary);
    std::ostringstream All;
    All << Out.rdbuf();
    Result.output = All.str();
    if (!Options.errorFile.empty()) {
        std::ifstream Errors(Options.errorFile, std::ios::binary);
        std::ostringstream Text;
        Text << Errors.rdbuf();
        Result.errors = Text.str();
    }
    return Result;
}

bool WaitsForLock(int Pid)
{
    std::ifstream Locks("/proc/locks");
    std::string Line;
    // The spaces on both sides keep process 12 from matching a line that names 123.
    const std::string Wanted = " " + std::to_string(Pid) + " ";
    while (std::getline(Locks, Line))
        if (Line.find("->") != std::string::npos && Line.find(Wanted) != std::string::npos)
            return true;
    return false;
}

bool Eventually(const std::function<bool()>& Condition, int TimeoutMs)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Condition()) {
        // The condition is asked once more at the deadline, so something that came true during the
        // last sleep still counts.
        if (std::chrono::steady_clock::now() >= Deadline)
            return Condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
