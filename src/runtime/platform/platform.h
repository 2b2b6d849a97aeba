// The platform seam: every request the program makes to the operating system
// goes through the table `Os`, filled by the one OS file that is built
// (posix.cpp or win32.cpp). Tests replace entries to script or fail requests.
#pragma once

#include <cstdint>

#include "runtime/failure_codes.h"

// Marks an English text a platform gives the commands to show (a host's
// reason): an entry of the commands' message catalog, which they show in
// the language chosen (the catalog's extractor finds it by this mark).
constexpr const char* HostText(const char* English) { return English; }

// A handle as the runtime sees it: 0 standard input, 1 standard output, 0 to
// 4 the standard handles, files as returned by `open` (5 or above).
using OsHandle = int32_t;

// 0 when a request succeeded; otherwise the failure code the runtime records
// for it, already mapped from the host's error (see MapHostError).
using OsError = FailureCode;

enum class SeekOrigin : uint8_t { Start, Current, End };

// What a name opened by openImage turned out to be.
enum class FileKind : uint8_t { Regular, Directory, Fifo, Other };

// What a name is, a symbolic link at its end not followed (nameKind).
enum class NameKind : uint8_t {
    Missing, // nothing has the name
    Regular,
    Directory,
    SymbolicLink,
    Fifo,
    Socket,
    CharacterDevice,
    BlockDevice,
    Other,
};

// What the runtime installs for the conditions it takes over at start-up.
struct FaultHandlers {
    // The user's break request, noticed inside a request to the OS. Returns
    // only when the break is to be ignored (the run is already ending).
    void (*breakRequest)();
    // An integer division fault at the given code address; does not return.
    void (*divideFault)(const void* codeAddress);
};

// Names. The dialogue's name is the bytes typed at standard input: open
// takes them in the character set they were typed in (on Windows the
// console's input code page, or the ANSI code page when input is redirected).
// The commands' names are their arguments as commandLine gives them, in UTF-8
// (POSIX: the argument's bytes as given), and so are the names the commands
// make of them; every request below that takes a name but open reads it so.
//
// Filled with designated initialisers, so that two entries of one type cannot
// be swapped unnoticed.
struct PlatformTable {
    // One read of at most Count bytes; Done = 0 with success is end of input.
    OsError (*read)(OsHandle Handle, uint8_t* Buffer, uint32_t Count, uint32_t& Done);
    // One write of Count bytes (Count may be 0); Done may be less than Count.
    OsError (*write)(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done);
    // The commands' text, UTF-8, to a standard handle: as characters to a
    // console (Windows: the wide console call, whatever the console's code
    // page), as the bytes themselves anywhere else (then just write). A
    // character whose bytes are split between two writes is completed by the
    // next one; Done counts bytes, held ones included.
    OsError (*writeText)(OsHandle Handle, const uint8_t* Buffer, uint32_t Count, uint32_t& Done);
    // Whether the handle is a character device (a terminal, /dev/null, ...).
    bool (*isCharDevice)(OsHandle Handle);
    // Open an existing file; never creates or truncates. AccessMode: 0 read,
    // 1 write, 2 read and write. Name is a NUL-terminated byte string, passed
    // whole, in the character set it was typed in (above). The handle is 5 or
    // above; the position is 0.
    OsError (*open)(const char* Name, uint8_t AccessMode, OsHandle& Handle);
    // Open an existing file as the commands' image: never creates or
    // truncates, never waits (a FIFO or a device does not hold the open up),
    // never takes a controlling terminal. Kind receives what the name is; the
    // handle is open only for a regular file (anything else is closed again,
    // a directory may not be opened at all). The file's descriptor is never a
    // standard one (0 to 2): where none above them is free the open is
    // refused (NoFreeHandle). AccessMode as for open.
    OsError (*openImage)(const char* Name, uint8_t AccessMode, OsHandle& Handle, FileKind& Kind);
    // Move the position: to Offset from the start, or by 0 from the current
    // position or the end. Position receives the resulting position.
    OsError (*seek)(OsHandle Handle, uint32_t Offset, SeekOrigin Origin, uint64_t& Position);
    OsError (*close)(OsHandle Handle);
    // An exclusive lock on the whole file of Handle, waiting while another
    // process holds one; released by the handle's close (or the process's end).
    // A break request ends the wait.
    OsError (*lockFile)(OsHandle Handle);
    // A shared lock on the whole file of Handle (others may read under one
    // too), waiting while another process holds the exclusive one; released
    // by the handle's close. A break request ends the wait.
    OsError (*lockFileShared)(OsHandle Handle);
    // The file's written data handed to the medium before it returns. A break
    // request that is pending is not taken here but at the next request, so
    // that what was written is flushed first.
    OsError (*flushFile)(OsHandle Handle);
    // The largest size up to which this process may write a file (the host's
    // file-size limit), UINT64_MAX when there is none. A write at or past it
    // would be refused.
    OsError (*fileSizeLimit)(uint64_t& Limit);
    // The commands' copies: make, fill, name and flush new files beside an
    // image. What Name is, a symbolic link at its end not followed; a name
    // nothing has is Missing, no failure. A folder on the path that is
    // missing or cannot be searched is the failure it gives.
    OsError (*nameKind)(const char* Name, NameKind& Kind);
    // A new regular file in Folder, to be filled and then named by
    // publishFile. Unnamed where the host has such files (IsNamed false): a
    // run that ends before the publish, killed or cut off by a power cut,
    // leaves nothing behind. Elsewhere it is Temporary (IsNamed true), a name
    // in Folder of the tool's own that no other program uses, held
    // exclusively from here to its close: a file of that name that an ended
    // run left behind is taken over and emptied (one that cannot be opened
    // for writing is removed and made again); one that another run holds is
    // waited for (a break ends the wait) or refused where the host cannot
    // wait for it; a symbolic link or anything but a regular file of that
    // name is refused. Opened for reading and writing at position 0, with
    // Permissions (07777) as far as the creation mask lets them through. The
    // handle is 5 or above.
    OsError (*makeFile)(const char* Folder, const char* Temporary, uint32_t Permissions, OsHandle& Handle,
                        bool& IsNamed);
    // Names the file that makeFile made (Handle, IsNamed and Temporary as it
    // gave them), its data flushed: To, in the same folder. With IsReplacing
    // a file To is replaced in one step (a reader sees the old file or the
    // new one); an unnamed file first takes the name Temporary as makeFile
    // would. Without, nothing is ever replaced: a name To that exists (a
    // file, a directory, a link, even a dangling one) is refused with
    // FileExists, checked and taken in one step where the host can. Handle
    // stays open; the file's name is To from here on.
    OsError (*publishFile)(OsHandle Handle, const char* Temporary, bool IsNamed, const char* To, bool IsReplacing);
    // Whether Name (followed through symbolic links) is the very file open
    // as Handle: the same device and inode (volume and file index). A name
    // that does not exist is no failure: IsSame is false.
    OsError (*isSameFile)(OsHandle Handle, const char* Name, bool& IsSame);
    // The file's permission bits (07777); on a host without them, 0444 for
    // a read-only file and 0666 otherwise.
    OsError (*permissionBits)(OsHandle Handle, uint32_t& Permissions);
    // Sets them exactly, whatever the creation mask (a host without them:
    // read-only when no write bit is set).
    OsError (*setPermissionBits)(OsHandle Handle, uint32_t Permissions);
    // Removes the file Name (not a directory).
    OsError (*removeFile)(const char* Name);
    // The entries of the folder Name ("." for the current one) handed to the
    // medium: a new name or a rename in it survives a power cut. A host that
    // cannot flush a folder (its renames are flushed with the file) succeeds.
    OsError (*flushFolder)(const char* Name);
    // Holds the break request and the signals that end a process (terminate,
    // hang-up, quit) from here to releaseSignals: they wait, pending, and then
    // act as they would have on arrival (a break is then taken at the next
    // request after the release). A pending break is taken at the hold.
    // Cannot fail; a second hold before the release does nothing.
    void (*holdSignals)();
    // Ends the hold; does nothing when nothing is held.
    void (*releaseSignals)();
    // For the commands: a broken pipe and the file-size limit make a write
    // fail (broken pipe, disk full) instead of ending the process.
    void (*quietOutputSignals)();
    // The host's own reason for the last failed request in plain English
    // ("name too long", "the file-size limit"), when that request failed
    // with Code and the host's error says more than the code; else nullptr.
    // Each text is marked HostText: the commands show it translated.
    const char* (*hostReason)(OsError Code);
    // One byte straight to standard output; failures are ignored.
    void (*putChar)(uint8_t Byte);
    // Record the previous handlers and install the runtime's own.
    void (*takeOverSignals)(const FaultHandlers& Handlers);
    // Reinstate the recorded handlers. From here to the exit the break request
    // and a broken output can no longer interrupt or kill the process.
    void (*reinstateSignals)();
    // The value of the first entry of the process environment named exactly
    // Name (the text after "Name="), nullptr when there is none. Name is not
    // empty and holds no '='. Reads the environment only; cannot fail.
    const char* (*environmentValue)(const char* Name);
    // The values of Count variables in one pass over the environment, as
    // environmentValue gives each: Values[N] that of Names[N]. Every name
    // begins with the same byte ("LC_ALL", "LANG"). Cannot fail.
    void (*environmentValues)(const char* const* Names, uint32_t Count, const char** Values);
    // The user's language where the system keeps one beside the environment,
    // as a locale name ("pl-PL", "en-US"): Windows' user interface language
    // (GetUserDefaultUILanguage). nullptr where it keeps none (POSIX, whose
    // locale is the environment's, and the browser). Reads a setting only;
    // cannot fail.
    const char* (*userLanguage)();
    // The commands' arguments in UTF-8: where the system keeps the command
    // line in another form (Windows: UTF-16), Count and Arguments (main's)
    // are replaced by that line split by the system's rules and converted,
    // kept to the end of the process, Arguments[Count] nullptr; elsewhere they
    // stay as they are. Cannot fail: when the system's line cannot be had
    // whole, or holds no argument after the program's name, they stay too.
    void (*commandLine)(int& Count, char**& Arguments);
    // Whether the process is alone in a console made for it, with all three
    // standard handles at that console: started from the desktop (a double
    // click, a file dropped on the program), whose window closes with the
    // process. False in a console that was open already (a shell's), with any
    // standard handle redirected, and on a host without such consoles (POSIX,
    // the browser). Makes no change; cannot fail.
    bool (*isConsoleOfItsOwn)();
    // The link-time address of a code address of this program, as a tool such
    // as addr2line expects it.
    uint32_t (*codeAddress)(const void* Address);
    // Ends the process with Status; never returns. (Not marked [[noreturn]]:
    // clang accepts that only on functions, not on pointers to them.)
    void (*exit)(uint8_t Status);
};

extern PlatformTable Os;
