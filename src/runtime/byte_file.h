// A disk file used as fixed-size records addressed by record number. Every
// record transfer is one request to the OS; nothing is buffered and the file
// keeps no position or size of its own. Each operation returns normally: a
// failure is stored in PendingIoError, replacing any earlier code, and on
// success PendingIoError is left as it was. No operation looks at it first.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"

enum class ByteFileState : uint8_t { Unassigned, Closed, Open };

// The name field: up to 255 bytes and the terminating byte 0.
inline constexpr uint16_t ByteFileNameSize = 256;

// Handles 0 to 4 are the process's standard handles and are never closed.
inline constexpr OsHandle LastStandardHandle = 4;

// Zero-filled (all fields 0) is the unassigned file.
struct ByteFile {
    OsHandle handle;     // the OS handle while open; 0 after naming
    ByteFileState state;
    uint16_t recordSize; // bytes per record; 0 after naming, set by the open
    char name[ByteFileNameSize]; // terminated by a byte 0
    bool nameIsCut;      // the name given went on past a byte 0 or past 255 bytes
};

// Access mode of every open: 2, reading and writing, no sharing restriction.
extern uint8_t OpenAccessMode;

// Closed, handle 0, record size 0, and the name's bytes in order, stopping
// before the first byte 0 and after 255 bytes. Length may exceed 255 (only
// 255 bytes are read then): a name that goes on past a byte 0 after its first
// byte, or past 255 bytes, is cut, and no file has it (see OpenByteFile). A
// byte 0 first leaves the name empty, not cut. No request; cannot fail.
void NameByteFile(ByteFile& File, const uint8_t* Name, uint32_t Length);

// An open file is closed first (a code stored by that close stays even when
// the open succeeds). An unassigned file: 102. An empty name binds the file to
// handle 0 (standard input) without a request; a cut name stores 2 (no such
// file) without a request, so that no file named by a part of it is opened;
// otherwise the existing file is opened with OpenAccessMode, never created or
// truncated, at position 0. A refused open stores the OS's code and leaves
// the file closed, fields as they were. On success: open, with the handle and
// RecordSize.
void OpenByteFile(ByteFile& File, uint16_t RecordSize);

// An exclusive lock on the whole file, waiting while another process holds
// one, kept until the close (or the end of the process). A file on a standard
// handle (0 to 4) is not locked. Not open: 103; refused: the OS's code.
void LockByteFile(ByteFile& File);

// Whether RecordCount records written from RecordNumber on (the offset taken
// as SeekByteFile takes it) stay below the process's file-size limit: one
// request for the limit. A write reaching the limit would be refused, so the
// records not fitting store 101, as a full medium would. Not open: 103;
// refused: the OS's code.
void CheckFileSizeLimit(ByteFile& File, int32_t RecordNumber, uint32_t RecordCount);

// The records written so far handed to the medium: one request. A file on a
// standard handle is not flushed. Not open: 103; refused: the OS's code, as
// for a write.
void FlushByteFile(ByteFile& File);

// The size in records: three moves (by 0 from the current position, by 0 from
// the end, back to the first answer from the start), so the position is as
// before. Not open: 103 and 0. A failing move stores its code and gives 0
// without further moves. A size of 2^31 bytes or more does not fit the
// result: Failure::FileTooLarge and 0, after the position is restored; so is a
// current position beyond 32 bits, which cannot be moved back to (no further
// moves then).
int32_t ByteFileSize(ByteFile& File);

// Moves to RecordNumber x record size, taken modulo 2^32 as an unsigned
// offset from the start: record -20 of one byte is offset 4294967276. No check
// against the size; a position past the end makes the next read fail with
// 100. Not open: 103.
void SeekByteFile(ByteFile& File, int32_t RecordNumber);

// One read (write) request of one record at the OS's position, straight into
// Target (from Source), which the caller gives with its size in bytes: in this
// program records are one byte. Not open: 103. A buffer smaller than a record:
// Failure::InvalidFunction, no request, the buffer untouched, so a record size
// other than the caller's never transfers past the caller's bytes. Refused:
// the OS's code; fewer bytes than a record: 100 for a read, 101 for a write.
void ReadByteFile(ByteFile& File, uint8_t* Target, uint32_t TargetSize);
void WriteByteFile(ByteFile& File, const uint8_t* Source, uint32_t SourceSize);

// Not open: 103, state unchanged. Otherwise a handle above 4 is closed (a
// refusal stores the OS's code) and the file is closed in any case, keeping
// handle, record size and name, so it can be opened again without naming.
void CloseByteFile(ByteFile& File);
