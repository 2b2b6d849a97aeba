// The commands' arguments as the system gives them: the command line in
// UTF-16, split by the system's rules (CommandLineToArgvW) and kept as UTF-8
// in fixed storage, so that a name outside the ANSI code page arrives whole.
#include "runtime/platform/win32_host.h"

#include <shellapi.h>

namespace {

// A command line holds at most 32767 UTF-16 units. Each becomes at most 3
// bytes of UTF-8 (a pair of surrogates 4 for the two), and each argument
// takes at least one unit of the line (its blank or a quote) and adds its 0.
constexpr uint32_t LineUnits = 32768;
char ArgumentBytes[LineUnits * 4];
char* ArgumentList[LineUnits / 2 + 2];

} // namespace

void Win32CommandLine(int& Count, char**& Arguments)
{
    int Split = 0;
    LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Split);
    if (Wide == nullptr)
        return;
    // Only a whole line with an argument after the name replaces the C
    // runtime's split: the commands are never handed fewer than two.
    bool IsWhole = Split >= 2 && static_cast<uint32_t>(Split) < sizeof ArgumentList / sizeof ArgumentList[0];
    char* At = ArgumentBytes;
    int Room = static_cast<int>(sizeof ArgumentBytes);
    for (int Each = 0; IsWhole && Each < Split; ++Each) {
        int Bytes = WideCharToMultiByte(CP_UTF8, 0, Wide[Each], -1, At, Room, nullptr, nullptr);
        IsWhole = Bytes > 0;
        ArgumentList[Each] = At;
        At += Bytes;
        Room -= Bytes;
    }
    LocalFree(Wide);
    if (!IsWhole)
        return;
    ArgumentList[Split] = nullptr;
    Count = Split;
    Arguments = ArgumentList;
}
