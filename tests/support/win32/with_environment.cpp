// Runs a program with settings added to its environment, passing on the
// standard handles and the exit status:
//
//   with_environment NAME=VALUE... -- PROGRAM ARGUMENT...
//
// The case runner needs it under Wine, which drops names that begin with a
// digit (such as "87") from the environment it hands to Windows programs.
// Arguments go on as the system gave them (UTF-16), names outside the ANSI
// code page included.
#include "support/win32/processes.h"

int main()
{
    std::vector<std::wstring> Arguments = OwnArguments();
    size_t At = 1;
    for (; At < Arguments.size() && Arguments[At] != L"--"; ++At) {
        const std::wstring& Setting = Arguments[At];
        size_t Equals = Setting.find(L'=');
        if (Equals == std::wstring::npos || Equals == 0)
            return 125;
        if (!SetEnvironmentVariableW(Setting.substr(0, Equals).c_str(), Setting.substr(Equals + 1).c_str()))
            return 125;
    }
    if (At + 1 >= Arguments.size())
        return 125;
    std::wstring Line = JoinedCommandLine({Arguments.begin() + static_cast<std::ptrdiff_t>(At + 1), Arguments.end()});

    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE Standard : {Startup.hStdInput, Startup.hStdOutput, Startup.hStdError})
        SetHandleInformation(Standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION Process{};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process))
        return 126;
    return WaitForExit(Process);
}
