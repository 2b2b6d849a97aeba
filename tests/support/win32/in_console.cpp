// Runs a program at the console this helper was started in, held the way a
// console made for the program alone or a shell's console holds it; the
// console tests start it in a pseudo console they type into and read:
//
//   in_console [--alone] [--code-page N] [--output FILE] -- PROGRAM ARGUMENT...
//
// The program's standard handles are the console's (CONIN$, CONOUT$), its
// standard output the new file FILE with --output. --code-page sets the
// console's input and output code page first, as chcp does. --alone: the
// helper leaves the console before the program runs (it is started
// suspended and resumed after FreeConsole), so that the program is alone in
// it, as when started from the desktop; otherwise the helper stays, as a
// shell does. Exits with the program's status; 125 for a bad usage, 126 when
// the program cannot be started.
#include "support/win32/processes.h"

#include <cwchar>

namespace {

HANDLE Inheritable(const wchar_t* Name, DWORD Disposition)
{
    SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
    return CreateFileW(Name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit, Disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

int main()
{
    std::vector<std::wstring> Arguments = OwnArguments();
    bool IsAlone = false;
    UINT CodePage = 0;
    std::wstring Output;
    size_t At = 1;
    for (; At < Arguments.size() && Arguments[At] != L"--"; ++At) {
        if (Arguments[At] == L"--alone")
            IsAlone = true;
        else if (Arguments[At] == L"--code-page" && At + 1 < Arguments.size())
            CodePage = static_cast<UINT>(std::wcstoul(Arguments[++At].c_str(), nullptr, 10));
        else if (Arguments[At] == L"--output" && At + 1 < Arguments.size())
            Output = Arguments[++At];
        else
            return 125;
    }
    if (At + 1 >= Arguments.size())
        return 125;
    if (CodePage != 0 && (!SetConsoleCP(CodePage) || !SetConsoleOutputCP(CodePage)))
        return 125;

    HANDLE Input = Inheritable(L"CONIN$", OPEN_EXISTING);
    HANDLE Screen = Inheritable(L"CONOUT$", OPEN_EXISTING);
    HANDLE File = Output.empty() ? Screen : Inheritable(Output.c_str(), CREATE_ALWAYS);
    if (Input == INVALID_HANDLE_VALUE || Screen == INVALID_HANDLE_VALUE || File == INVALID_HANDLE_VALUE)
        return 126;
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = Input;
    Startup.hStdOutput = File;
    Startup.hStdError = Screen;
    std::wstring Line = JoinedCommandLine({Arguments.begin() + static_cast<std::ptrdiff_t>(At + 1), Arguments.end()});
    PROCESS_INFORMATION Process{};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &Startup,
                        &Process))
        return 126;
    CloseHandle(Input);
    CloseHandle(Screen);
    if (File != Screen)
        CloseHandle(File);
    if (IsAlone)
        FreeConsole();
    ResumeThread(Process.hThread);
    return WaitForExit(Process);
}
