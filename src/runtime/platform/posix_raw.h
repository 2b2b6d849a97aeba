// The system calls the POSIX platform makes, as a table: the platform calls
// the host only through it, so that a test can put a failing call (any errno,
// EINTR first, a short count) below the platform and watch each one go
// through the platform's loops and its one table of host errors. Filled with
// the host's own calls; nothing but a test ever replaces an entry.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

struct PosixRawCalls {
    int (*open)(const char* Name, int Flags);
    ssize_t (*read)(int Fd, void* Buffer, size_t Count);
    ssize_t (*write)(int Fd, const void* Buffer, size_t Count);
    off_t (*lseek)(int Fd, off_t Offset, int Whence);
    int (*close)(int Fd);
    int (*flock)(int Fd, int Operation);
    int (*fdatasync)(int Fd);
    int (*fstat)(int Fd, struct stat* Info);
    int (*stat)(const char* Name, struct stat* Info);
    // fcntl(Fd, F_DUPFD_CLOEXEC, Lowest)
    int (*duplicateAbove)(int Fd, int Lowest);
    // fcntl(Fd, F_GETFL) and fcntl(Fd, F_SETFL, Flags)
    int (*statusFlags)(int Fd);
    int (*setStatusFlags)(int Fd, int Flags);
    int (*getrlimit)(int Resource, struct rlimit* Limit);
    int (*isatty)(int Fd);
    // open(Name, Flags, Mode): the open that may create a file
    int (*create)(const char* Name, int Flags, mode_t Mode);
    int (*fsync)(int Fd);
    int (*fchmod)(int Fd, mode_t Mode);
    int (*rename)(const char* From, const char* To);
    int (*unlink)(const char* Name);
    int (*lstat)(const char* Name, struct stat* Info);
    int (*ftruncate)(int Fd, off_t Length);
    // linkat(AT_FDCWD, From, AT_FDCWD, To, Flags)
    int (*linkAt)(const char* From, const char* To, int Flags);
    // renameat2(AT_FDCWD, From, AT_FDCWD, To, RENAME_NOREPLACE)
    int (*renameNoReplace)(const char* From, const char* To);
};

extern PosixRawCalls PosixRaw;
