// Starting programs from the Windows tests and their helpers: command lines
// with each argument quoted so that the started program's split (the C
// runtime's, CommandLineToArgvW) gives it back, a helper's own arguments as
// the system gives them (UTF-16), and the wait for a program's status.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

// One argument in quotes: backslashes doubled before a quote (and before the
// closing one), a quote escaped.
inline void AppendQuoted(std::wstring& Line, const std::wstring& Argument)
{
    Line += L'"';
    size_t Backslashes = 0;
    for (wchar_t Each : Argument) {
        if (Each == L'\\') {
            ++Backslashes;
            continue;
        }
        Line.append(Each == L'"' ? Backslashes * 2 + 1 : Backslashes, L'\\');
        Backslashes = 0;
        Line += Each;
    }
    Line.append(Backslashes * 2, L'\\');
    Line += L'"';
}

// Arguments, each quoted, with a blank between them.
inline std::wstring JoinedCommandLine(const std::vector<std::wstring>& Arguments)
{
    std::wstring Line;
    for (const std::wstring& Each : Arguments) {
        if (!Line.empty())
            Line += L' ';
        AppendQuoted(Line, Each);
    }
    return Line;
}

// This process's arguments, its name first, as the system splits its line.
inline std::vector<std::wstring> OwnArguments()
{
    int Count = 0;
    LPWSTR* Split = CommandLineToArgvW(GetCommandLineW(), &Count);
    std::vector<std::wstring> Arguments;
    for (int Each = 0; Split != nullptr && Each < Count; ++Each)
        Arguments.emplace_back(Split[Each]);
    LocalFree(Split);
    return Arguments;
}

// Waits for the process to end and closes its handles: its exit status.
inline int WaitForExit(PROCESS_INFORMATION& Process)
{
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Status = 1;
    GetExitCodeProcess(Process.hProcess, &Status);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    return static_cast<int>(Status);
}

// UTF-8 as UTF-16 and back.
inline std::wstring Utf16(const std::string& Text)
{
    std::wstring Wide(Text.size(), L'\0');
    int Units = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Wide.data(),
                                    static_cast<int>(Wide.size()));
    Wide.resize(static_cast<size_t>(Units > 0 ? Units : 0));
    return Wide;
}

inline std::string Utf8(const std::wstring& Wide)
{
    std::string Text(Wide.size() * 3, '\0');
    int Bytes = WideCharToMultiByte(CP_UTF8, 0, Wide.data(), static_cast<int>(Wide.size()), Text.data(),
                                    static_cast<int>(Text.size()), nullptr, nullptr);
    Text.resize(static_cast<size_t>(Bytes > 0 ? Bytes : 0));
    return Text;
}
