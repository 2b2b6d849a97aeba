// The commands beside the dialogue: --help, --version, inspect and patch
// (by crystal, by calibration, or a given block), as text or JSON. A face
// over the core (core/core.h): it parses the arguments, makes the file
// requests through the platform table, renders the answer and ends the
// process with its exit status.
#pragma once

#include <cstdint>

// Exit statuses: done, refused with nothing written, a usage error or a file
// that cannot be opened, read or written.
inline constexpr uint8_t ExitDone = 0;
inline constexpr uint8_t ExitRefused = 1;
inline constexpr uint8_t ExitTrouble = 2;

// Runs the command named by Arguments[1..Count-1] (Count is at least 2), as
// Os.commandLine gives them in UTF-8: the results on standard output, an
// error as one line on standard error starting "quarzset: ", in the language
// the locale names (ChooseLanguage: LC_ALL, LC_MESSAGES, LANG, LANGUAGE;
// English or Polish). Reads "87" for
// the arithmetic mode (StartArithmetic), and standard input only in a console
// of the process's own, for the Enter it waits for at the end
// (PauseInConsoleOfItsOwn). Never returns: ends the process by Os.exit.
[[noreturn]] void RunCommands(int Count, char** Arguments);
