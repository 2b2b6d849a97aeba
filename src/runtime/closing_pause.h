// The pause before a run ends in a console of the process's own: started from
// the desktop (a double click, a file dropped on the program), its window
// closes with the process, and what the run wrote would vanish unread.
#pragma once

#include "runtime/platform/platform.h"

// When Os.isConsoleOfItsOwn says so, writes Line (NUL-terminated) to Handle
// and reads standard input up to a line end, its end or a failure: the user's
// Enter. Line is bytes (Os.write) or, with IsText, UTF-8 text (Os.writeText:
// characters at a console). Anywhere else it makes no other request.
// Failures are not recorded: the run is ending, with the status it has.
void PauseInConsoleOfItsOwn(OsHandle Handle, const char* Line, bool IsText = false);
