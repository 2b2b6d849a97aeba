// Process entry: the whole run is the dialogue, which ends the process itself.
#include "patcher/patcher.h"

int main()
{
    RunDialogue();
}
