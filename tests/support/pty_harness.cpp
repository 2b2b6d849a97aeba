// Starting the built program on a pseudo-terminal or over redirected
// standard streams, and waiting for its end with a time limit.
#include "support/pty_harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point Deadline)
{
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    return Left > 0 ? static_cast<int>(Left) : 0;
}

// In the child before exec: default actions and an empty signal mask, so the
// program meets the signals as it would from a shell.
[[noreturn]] void ExecProgram()
{
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    execl(QUARZSET_BINARY, QUARZSET_BINARY, static_cast<char*>(nullptr));
    _exit(127);
}

ProgramEnd Ended(int WaitStatus)
{
    ProgramEnd End;
    End.hasEnded = true;
    if (WIFEXITED(WaitStatus))
        End.status = WEXITSTATUS(WaitStatus);
    if (WIFSIGNALED(WaitStatus))
        End.signal = WTERMSIG(WaitStatus);
    return End;
}

ProgramEnd KillAndReap(pid_t Child)
{
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    return ProgramEnd{};
}

// One read from the master side into Screen; false at its end (EIO once the
// slave side is closed).
bool ReadScreen(PtyRun& Run, int TimeoutMs)
{
    pollfd Poll{Run.master, POLLIN, 0};
    if (poll(&Poll, 1, TimeoutMs) <= 0)
        return true;
    char Chunk[512];
    ssize_t Got = read(Run.master, Chunk, sizeof Chunk);
    if (Got > 0) {
        Run.screen.append(Chunk, static_cast<size_t>(Got));
        return true;
    }
    return Got < 0 && errno == EINTR;
}

} // namespace

bool StartOnPty(PtyRun& Run)
{
    Run = PtyRun{};
    pid_t Child = forkpty(&Run.master, nullptr, nullptr, nullptr);
    if (Child < 0)
        return false;
    if (Child == 0)
        ExecProgram();
    Run.child = Child;
    return true;
}

bool AwaitScreen(PtyRun& Run, const std::string& Wanted, int TimeoutMs)
{
    Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (Run.screen.find(Wanted) == std::string::npos) {
        int Left = RemainingMs(Deadline);
        if (Left == 0 || !ReadScreen(Run, Left))
            return Run.screen.find(Wanted) != std::string::npos;
    }
    return true;
}

void TypeKeys(PtyRun& Run, const std::string& Keys)
{
    size_t Sent = 0;
    while (Sent < Keys.size()) {
        ssize_t Put = write(Run.master, Keys.data() + Sent, Keys.size() - Sent);
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            return;
        Sent += static_cast<size_t>(Put);
    }
}

ProgramEnd AwaitEnd(PtyRun& Run, int TimeoutMs)
{
    Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    ProgramEnd End;
    int WaitStatus = 0;
    bool IsReaped = false;
    bool IsDrained = false;
    while (!IsReaped || !IsDrained) {
        if (RemainingMs(Deadline) == 0) {
            if (!IsReaped)
                End = KillAndReap(Run.child);
            break;
        }
        if (!IsDrained)
            IsDrained = !ReadScreen(Run, IsReaped ? 200 : 20);
        if (!IsReaped && waitpid(Run.child, &WaitStatus, WNOHANG) == Run.child) {
            IsReaped = true;
            End = Ended(WaitStatus);
        }
    }
    close(Run.master);
    Run.master = -1;
    return End;
}

ProgramEnd RunRedirected(const std::string& Input, int OutputFd, int TimeoutMs)
{
    // The answers are short: they fit the pipe before the program starts, so
    // the caller never writes to a pipe whose reader has already gone.
    int InputPipe[2];
    if (pipe(InputPipe) != 0)
        return ProgramEnd{};
    size_t Sent = 0;
    while (Sent < Input.size()) {
        ssize_t Put = write(InputPipe[1], Input.data() + Sent, Input.size() - Sent);
        if (Put <= 0)
            break;
        Sent += static_cast<size_t>(Put);
    }
    close(InputPipe[1]);
    pid_t Child = fork();
    if (Child < 0) {
        close(InputPipe[0]);
        return ProgramEnd{};
    }
    if (Child == 0) {
        dup2(InputPipe[0], 0);
        dup2(OutputFd, 1);
        int Null = open("/dev/null", O_WRONLY);
        dup2(Null, 2);
        close(InputPipe[0]);
        ExecProgram();
    }
    close(InputPipe[0]);

    Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    int WaitStatus = 0;
    while (waitpid(Child, &WaitStatus, WNOHANG) != Child) {
        if (RemainingMs(Deadline) == 0)
            return KillAndReap(Child);
        usleep(5000);
    }
    return Ended(WaitStatus);
}
