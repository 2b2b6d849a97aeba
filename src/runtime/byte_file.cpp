// The byte file: naming, the state machine of open and close, and the size,
// seek and single-record transfers, each one request to the OS.
#include "runtime/byte_file.h"

#include "runtime/failure.h"

uint8_t OpenAccessMode = 2;

namespace {

// Stores the code unless it is 0; true when something failed.
bool Failed(OsError Code)
{
    if (Code == 0)
        return false;
    PendingIoError = Code;
    return true;
}

bool IsOpen(const ByteFile& File)
{
    if (File.state == ByteFileState::Open)
        return true;
    PendingIoError = Failure::NotOpen;
    return false;
}

} // namespace

void NameByteFile(ByteFile& File, const uint8_t* Name, uint32_t Length)
{
    File.handle = 0;
    File.state = ByteFileState::Closed;
    File.recordSize = 0;
    uint32_t Copied = 0;
    while (Copied < Length && Copied < ByteFileNameSize - 1u && Name[Copied] != 0) {
        File.name[Copied] = static_cast<char>(Name[Copied]);
        ++Copied;
    }
    File.name[Copied] = '\0';
    File.nameIsCut = Copied > 0 && Copied < Length;
}

void OpenByteFile(ByteFile& File, uint16_t RecordSize)
{
    if (File.state == ByteFileState::Unassigned) {
        PendingIoError = Failure::NeverNamed;
        return;
    }
    if (File.state == ByteFileState::Open)
        CloseByteFile(File);

    if (File.nameIsCut) {
        PendingIoError = Failure::FileNotFound;
        return;
    }
    OsHandle Handle = 0; // the empty name: standard input, no request
    if (File.name[0] != '\0' && Failed(Os.open(File.name, OpenAccessMode, Handle)))
        return;
    File.handle = Handle;
    File.recordSize = RecordSize;
    File.state = ByteFileState::Open;
}

int32_t ByteFileSize(ByteFile& File)
{
    if (!IsOpen(File))
        return 0;
    uint64_t Current = 0;
    if (Failed(Os.seek(File.handle, 0, SeekOrigin::Current, Current)))
        return 0;
    // The move back takes a 32-bit offset; a position beyond it cannot be kept.
    if (Current > UINT32_MAX) {
        PendingIoError = Failure::FileTooLarge;
        return 0;
    }
    uint64_t Size = 0;
    if (Failed(Os.seek(File.handle, 0, SeekOrigin::End, Size)))
        return 0;
    uint64_t Back = 0;
    if (Failed(Os.seek(File.handle, static_cast<uint32_t>(Current), SeekOrigin::Start, Back)))
        return 0;
    // A wrapped size would put the block in the middle of the file.
    if (Size > INT32_MAX) {
        PendingIoError = Failure::FileTooLarge;
        return 0;
    }
    int32_t Bytes = static_cast<int32_t>(Size);
    return File.recordSize == 0 ? 0 : Bytes / int32_t{File.recordSize};
}

void SeekByteFile(ByteFile& File, int32_t RecordNumber)
{
    if (!IsOpen(File))
        return;
    // Modulo 2^32: a negative record number lies far beyond any end.
    uint32_t Offset = static_cast<uint32_t>(RecordNumber) * uint32_t{File.recordSize};
    uint64_t Position = 0;
    Failed(Os.seek(File.handle, Offset, SeekOrigin::Start, Position));
}

namespace {

// A transfer of one record needs a buffer of at least a record.
bool HoldsARecord(const ByteFile& File, uint32_t BufferSize)
{
    if (BufferSize >= File.recordSize)
        return true;
    PendingIoError = Failure::InvalidFunction;
    return false;
}

} // namespace

void ReadByteFile(ByteFile& File, uint8_t* Target, uint32_t TargetSize)
{
    if (!IsOpen(File) || !HoldsARecord(File, TargetSize))
        return;
    uint32_t Done = 0;
    if (Failed(Os.read(File.handle, Target, File.recordSize, Done)))
        return;
    if (Done < File.recordSize)
        PendingIoError = Failure::ReadPastEnd;
}

void WriteByteFile(ByteFile& File, const uint8_t* Source, uint32_t SourceSize)
{
    if (!IsOpen(File) || !HoldsARecord(File, SourceSize))
        return;
    uint32_t Done = 0;
    if (Failed(Os.write(File.handle, Source, File.recordSize, Done)))
        return;
    if (Done < File.recordSize)
        PendingIoError = Failure::DiskFull;
}

void CloseByteFile(ByteFile& File)
{
    if (!IsOpen(File))
        return;
    if (File.handle > LastStandardHandle)
        Failed(Os.close(File.handle));
    File.state = ByteFileState::Closed;
}

namespace {

// One request on a file's own handle; a standard handle is left alone.
void OwnHandleRequest(ByteFile& File, OsError (*Request)(OsHandle Handle))
{
    if (!IsOpen(File))
        return;
    if (File.handle > LastStandardHandle)
        Failed(Request(File.handle));
}

} // namespace

void LockByteFile(ByteFile& File) { OwnHandleRequest(File, Os.lockFile); }

void CheckFileSizeLimit(ByteFile& File, int32_t RecordNumber, uint32_t RecordCount)
{
    if (!IsOpen(File))
        return;
    uint64_t Limit = 0;
    if (Failed(Os.fileSizeLimit(Limit)))
        return;
    uint64_t Offset = static_cast<uint32_t>(RecordNumber) * uint32_t{File.recordSize};
    uint64_t End = Offset + uint64_t{RecordCount} * File.recordSize;
    if (End > Limit)
        PendingIoError = Failure::DiskFull;
}

void FlushByteFile(ByteFile& File) { OwnHandleRequest(File, Os.flushFile); }
