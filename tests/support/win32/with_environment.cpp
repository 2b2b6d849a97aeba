// Runs a program with settings added to its environment, passing on the
// standard handles and the exit status:
//
//   with_environment NAME=VALUE... -- PROGRAM ARGUMENT...
//
// The case runner needs it under Wine, which drops names that begin with a
// digit (such as "87") from the environment it hands to Windows programs.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// One argument, quoted so that the program's start-up code splits it back.
void AppendQuoted(std::string& Line, const char* Argument)
{
    Line += '"';
    size_t Backslashes = 0;
    for (const char* At = Argument; *At != '\0'; ++At) {
        if (*At == '\\') {
            ++Backslashes;
            continue;
        }
        if (*At == '"')
            Line.append(Backslashes * 2 + 1, '\\');
        else
            Line.append(Backslashes, '\\');
        Backslashes = 0;
        Line += *At;
    }
    Line.append(Backslashes * 2, '\\');
    Line += '"';
}

} // namespace

int main(int Argc, char** Argv)
{
    int At = 1;
    for (; At < Argc && std::strcmp(Argv[At], "--") != 0; ++At) {
        std::string Setting = Argv[At];
        size_t Equals = Setting.find('=');
        if (Equals == std::string::npos || Equals == 0)
            return 125;
        std::string Name = Setting.substr(0, Equals), Value = Setting.substr(Equals + 1);
        if (!SetEnvironmentVariableA(Name.c_str(), Value.c_str()))
            return 125;
    }
    if (At + 1 >= Argc)
        return 125;
    std::string Line;
    for (int Each = At + 1; Each < Argc; ++Each) {
        if (!Line.empty())
            Line += ' ';
        AppendQuoted(Line, Argv[Each]);
    }

    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE Standard : {Startup.hStdInput, Startup.hStdOutput, Startup.hStdError})
        SetHandleInformation(Standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION Process{};
    if (!CreateProcessA(nullptr, Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process))
        return 126;
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Status = 1;
    GetExitCodeProcess(Process.hProcess, &Status);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    return static_cast<int>(Status);
}
