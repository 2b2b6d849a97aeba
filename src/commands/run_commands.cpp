#include "commands/commands.h"

#include "runtime/platform/platform.h"

void RunCommands(int, char**)
{
    Os.exit(ExitTrouble);
    __builtin_unreachable();
}
