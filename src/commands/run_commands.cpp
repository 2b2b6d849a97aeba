// The commands' entry: the language of the texts from the locale, the
// arithmetic mode from "87", the command line, and the command it names by
// the command table; --help and --version answered here.
#include "commands/face.h"

void RunCommands(int Count, char** Arguments)
{
    Os.commandLine(Count, Arguments); // the system's own form of the names: UTF-8
    ChooseLanguage();                 // of every text from here on, from the locale
    StandardOut.handle = 1;
    StandardError.handle = 2;
    Os.quietOutputSignals(); // a broken pipe or the file-size limit fails a write instead
    StartArithmetic();

    GuardStreams(Count, Arguments);
    CommandLine Line{};
    ParseCommandLine(Count, Arguments, Line);
    if (Line.kind == CommandKind::Help)
        PutHelp(StandardOut);
    else if (Line.kind == CommandKind::Version)
        Put(StandardOut, "quarzset " QUARZSET_VERSION "\n");
    for (uint32_t At = 0; At < CommandRowCount; ++At)
        if (CommandRows[At].kind == Line.kind)
            CommandRows[At].run(Line);
    EndCommands(ExitDone);
}
