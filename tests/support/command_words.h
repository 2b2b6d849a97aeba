// The commands run on words as main hands them over, "quarzset" first: for
// the tests that run them in a child over a scripted or counting platform.
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"

// RunCommands on "quarzset" and Words; ends the process, never returns.
[[noreturn]] inline void RunCommandWords(std::vector<std::string> Words)
{
    Words.insert(Words.begin(), "quarzset");
    std::vector<char*> Argv;
    for (std::string& Each : Words)
        Argv.push_back(Each.data());
    Argv.push_back(nullptr);
    RunCommands(static_cast<int>(Words.size()), Argv.data());
}
