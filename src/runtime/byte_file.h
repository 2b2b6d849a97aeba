// A disk file used as fixed-size records addressed by record number. Every
// record transfer is one request to the OS; nothing is buffered. Failures are
// stored in PendingIoError, replacing any earlier code.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"

enum class ByteFileState : uint8_t { Unassigned, Closed, Open };

// Longest name kept; longer names are kept whole up to this size.
inline constexpr uint16_t ByteFileNameSize = 256;

struct ByteFile {
    OsHandle handle;
    ByteFileState state;
    uint16_t recordSize;
    char name[ByteFileNameSize]; // NUL-terminated
};

// Access mode of every open: 2, reading and writing.
extern uint8_t OpenAccessMode;

void NameByteFile(ByteFile& File, const uint8_t* Name, uint32_t Length);
void OpenByteFile(ByteFile& File, uint16_t RecordSize);
int32_t ByteFileSize(ByteFile& File);
void SeekByteFile(ByteFile& File, int32_t RecordNumber);
void ReadByteFile(ByteFile& File, uint8_t& Target);
void WriteByteFile(ByteFile& File, const uint8_t& Source);
void CloseByteFile(ByteFile& File);
