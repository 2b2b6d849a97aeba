// The byte file over the real POSIX platform, on files the test makes in a
// temporary directory: sizes that do not fit 32 bits, handles above the
// standard ones, and the host errors the byte file records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/byte_file.h"
#include "runtime/failure.h"
#include "support/binary_harness.h"
#include "support/faulted_process.h"

namespace {

namespace fs = std::filesystem;

// A sparse file of Size bytes; false when the file system cannot hold it.
bool MakeSparse(const fs::path& Path, uint64_t Size)
{
    // Truncating on open matters because the size test reuses one path: each case starts from an
    // empty file, whatever length the case before it left.
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0)
        return false;
    // The length is set without writing any data, so a file of over 4 GiB takes next to no disk
    // space where sparse files exist. A refusal is kept in Made, so the descriptor is closed on
    // both outcomes before the caller hears of it.
    bool Made = ftruncate(Fd, static_cast<off_t>(Size)) == 0;
    ::close(Fd);
    return Made;
}

void MakeFile(const fs::path& Path, const std::string& Bytes)
{
    // The assertions make this a void function, as gtest demands. A failed one leaves this helper
    // but not the test that called it.
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::write(Fd, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
    ::close(Fd);
}

void Name(ByteFile& File, const std::string& Value)
{
    // The length travels beside the pointer, so the name needs no closing zero byte.
    NameByteFile(File, reinterpret_cast<const uint8_t*>(Value.data()), static_cast<uint32_t>(Value.size()));
}

uint64_t Position(const ByteFile& File)
{
    // The starting value matches no position a test expects, so a seek that leaves it untouched
    // shows up as a failed comparison.
    uint64_t Where = UINT64_MAX;
    // A move of zero bytes from the current position reports the position without changing it.
    Os.seek(File.handle, 0, SeekOrigin::Current, Where);
    return Where;
}

// One file length, the record count ByteFileSize returns for it at one byte a record, and the code
// left pending afterwards.
struct SizeCase {
    uint64_t bytes;
    int32_t size;
    OsError code;
};

TEST(ByteFileHost, SizeOfTwoToThe31BytesOrMoreIsFileTooLarge)
{
    TempDir Dir;
    ASSERT_FALSE(Dir.path().empty());
    // The first two rows sit on either side of the signed 32-bit limit. The third is 2^32 + 0x48:
    // its low 32 bits look like a small valid size, so a check of the sign bit alone would let it
    // through.
    const SizeCase Cases[] = {
        {0x7FFFFFFFull, INT32_MAX, 0},
        {0x80000000ull, 0, Failure::FileTooLarge},
        {0x100000048ull, 0, Failure::FileTooLarge}, // would wrap to 72
    };
    for (const SizeCase& Case : Cases) {
        SCOPED_TRACE(Case.bytes);
        fs::path Image = Dir.file("big.bin");
        // A skip leaves the whole test, so the larger sizes after this one are not tried either.
        if (!MakeSparse(Image, Case.bytes))
            GTEST_SKIP() << "no sparse files of this size here";
        // The word is global and success does not clear it. Without this reset the FileTooLarge of
        // one case would fail the open check of the next.
        PendingIoError = 0;
        ByteFile File{};
        Name(File, Image.string());
        OpenByteFile(File, 1);
        ASSERT_EQ(PendingIoError, 0);
        // A position other than 0 tells a restored position from one merely sent back to the
        // start.
        SeekByteFile(File, 5);
        EXPECT_EQ(ByteFileSize(File), Case.size);
        EXPECT_EQ(PendingIoError, Case.code);
        EXPECT_EQ(Position(File), 5u); // moved back in both cases
        EXPECT_EQ(File.state, ByteFileState::Open);
        CloseByteFile(File);
        // Measuring and closing must leave the length on disk as it was.
        EXPECT_EQ(fs::file_size(Image), Case.bytes);
    }
}

TEST(ByteFileHost, OpenedFilesLieAboveTheStandardHandlesAndAreClosed)
{
    TempDir Dir;
    MakeFile(Dir.file("fw.bin"), "0123456789");
    PendingIoError = 0;
    ByteFile File{};
    Name(File, Dir.file("fw.bin"));
    OpenByteFile(File, 1);
    ASSERT_EQ(PendingIoError, 0);
    EXPECT_GT(File.handle, LastStandardHandle);
    // Saved before the close, so the last check does not depend on what the close leaves in the
    // record.
    OsHandle Was = File.handle;
    CloseByteFile(File);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(fcntl(Was, F_GETFD), -1); // really closed
}

// Under a descriptor limit of 4 or 5 the file keeps descriptor 3, under a
// handle above the standard ones: it is read, locked, flushed and closed
// through that handle. The checks run in a child, whose limit is its own.
TEST(ByteFileHost, UnderALowDescriptorLimitTheFileKeepsItsDescriptorAndIsClosed)
{
    if (RunsThroughLauncher())
        GTEST_SKIP() << "the limit would act on the emulator";
    TempDir Dir;
    MakeFile(Dir.file("fw.bin"), "0123456789");
    // A limit of 4 leaves descriptor 3 as the one free number beside the standard three. A limit
    // of 5 leaves one spare, number 4, as well.
    for (rlim_t Limit : {rlim_t{4}, rlim_t{5}}) {
        SCOPED_TRACE(Limit);
        pid_t Child = fork();
        if (Child == 0) {
            // Descriptors inherited from the test runner would occupy the few numbers the limit
            // permits. With them closed, the open receives 3, the lowest free number.
            for (int Fd = 3; Fd < 1024; ++Fd)
                ::close(Fd);
            rlimit Descriptors{Limit, Limit};
            // The child reports through its exit code: 10 for the set-up, 11 for the open, 12 for
            // the transfers and 13 for the close. Using _exit keeps it from running the parent's
            // exit handlers or going on with the remaining tests.
            if (setrlimit(RLIMIT_NOFILE, &Descriptors) != 0)
                _exit(10);
            PendingIoError = 0;
            ByteFile File{};
            Name(File, Dir.file("fw.bin"));
            OpenByteFile(File, 1);
            if (PendingIoError != 0 || File.handle <= LastStandardHandle || fcntl(3, F_GETFD) < 0)
                _exit(11);
            LockByteFile(File);
            // The read takes the '4' at offset 4 and moves on, so the write puts it over the '5'
            // at offset 5. Offset 4 itself is unchanged, which lets the second limit run on the
            // same file.
            SeekByteFile(File, 4);
            uint8_t Byte = 0;
            ReadByteFile(File, &Byte, 1);
            WriteByteFile(File, &Byte, 1);
            FlushByteFile(File);
            // One look covers all five calls, since a success does not clear a code that an
            // earlier call stored.
            if (PendingIoError != 0 || Byte != '4')
                _exit(12);
            CloseByteFile(File);
            if (PendingIoError != 0 || fcntl(3, F_GETFD) != -1)
                _exit(13); // not closed
            _exit(0);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        // The exit code has a meaning only after a normal exit. A child ended by a signal fails
        // here.
        EXPECT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), 0);
    }
}

// The file-size limit: records that end past it are refused before any write.
TEST(ByteFileHost, FileSizeLimitIsKnownBeforeTheWrites)
{
    TempDir Dir;
    MakeFile(Dir.file("fw.bin"), std::string(64, 'x'));
    pid_t Child = fork();
    if (Child == 0) {
        // The file is already 64 bytes long, over this limit of 60. The limit acts on writes, and
        // it is set in a child because it holds for the whole process.
        rlimit Size{60, 60};
        if (setrlimit(RLIMIT_FSIZE, &Size) != 0)
            _exit(10);
        ByteFile File{};
        Name(File, Dir.file("fw.bin"));
        OpenByteFile(File, 1);
        PendingIoError = 0;
        CheckFileSizeLimit(File, 24, 36); // ends at 60: fits
        if (PendingIoError != 0)
            _exit(11);
        // 28 + 36 is 64, which lies within the file's present length and is refused all the same:
        // the limit decides, not the length. No write is made, so the system has no occasion to
        // send its file-size signal.
        CheckFileSizeLimit(File, 28, 36); // ends at 64
        if (PendingIoError != Failure::DiskFull)
            _exit(12);
        _exit(0);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0);
}

// The codes expected from the open and from the size query that follows. The second is looked at
// when the first is 0.
struct HostCase {
    const char* behaviour;
    std::string name; // inside the temporary directory
    OsError atOpen;
    OsError atSize;   // when the open succeeds
};

TEST(ByteFileHost, HostErrorsBecomeTheirCodes)
{
    TempDir Dir;
    MakeFile(Dir.file("fw.bin"), "0123456789");
    fs::create_directory(Dir.file("sub"));
    // The target is relative to the link's own directory, so the link names itself and resolving
    // it cannot end.
    fs::create_symlink("loop", Dir.file("loop"));
    ASSERT_EQ(mkfifo(Dir.file("pipe").c_str(), 0644), 0);
    // POSIX reports a missing file and a missing directory on the path with the same error,
    // ENOENT, yet the rows expect different codes. The runtime therefore has to find out whether
    // the directory exists.
    const HostCase Cases[] = {
        {"no such file", "none.bin", Failure::FileNotFound, 0},
        {"no such file in an existing directory", "sub/none.bin", Failure::FileNotFound, 0},
        {"a missing directory on the path", "nodir/fw.bin", Failure::PathNotFound, 0},
        {"two missing directories", "nodir/deeper/fw.bin", Failure::PathNotFound, 0},
        {"a file used as a directory", "fw.bin/x", Failure::PathNotFound, 0},
        {"a symbolic link loop", "loop", Failure::PathNotFound, 0},
        {"a directory", "sub", Failure::AccessDenied, 0},
        {"a pipe cannot move", "pipe", 0, Failure::SeekError},
    };
    for (const HostCase& Case : Cases) {
        SCOPED_TRACE(Case.behaviour);
        PendingIoError = 0;
        ByteFile File{};
        Name(File, Dir.file(Case.name));
        OpenByteFile(File, 1);
        EXPECT_EQ(PendingIoError, Case.atOpen);
        // A failed open leaves nothing to measure or close, so the case ends here.
        if (Case.atOpen != 0) {
            EXPECT_EQ(File.state, ByteFileState::Closed);
            continue;
        }
        EXPECT_EQ(ByteFileSize(File), 0);
        EXPECT_EQ(PendingIoError, Case.atSize);
        // The pipe's SeekError would otherwise still be pending and be taken for a failure of the
        // close.
        PendingIoError = 0;
        CloseByteFile(File);
        EXPECT_EQ(PendingIoError, 0);
    }
}

TEST(ByteFileHost, NoSpaceOnAWriteIsMediumFull)
{
    // This Linux device accepts an open and refuses each write for lack of space, so the error
    // arises without filling a disk.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no full device";
    PendingIoError = 0;
    ByteFile File{};
    Name(File, "/dev/full");
    OpenByteFile(File, 1);
    ASSERT_EQ(PendingIoError, 0);
    uint8_t Byte = 0x42;
    WriteByteFile(File, &Byte, 1);
    EXPECT_EQ(PendingIoError, Failure::DiskFull);
    CloseByteFile(File);
}

} // namespace
