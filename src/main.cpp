// Process entry: with no arguments the whole run is the dialogue, which ends
// the process itself; with arguments, the commands.
#include "commands/commands.h"
#include "dialogue/dialogue.h"

int main(int argc, char** argv)
{
    if (argc <= 1)
        RunDialogue();
    RunCommands(argc, argv);
}
