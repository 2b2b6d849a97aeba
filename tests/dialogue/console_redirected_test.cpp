// The built program with standard output that cannot take the bytes: the
// run ends with a code and its exit status, never by a signal.
#include <gtest/gtest.h>

#include "support/binary_harness.h"

namespace {

BinaryRun RunWithOutput(OutputKind Kind)
{
    TempDir Dir;
    BinaryOptions Options;
    Options.input = "125000000\r\n\r\n";
    Options.workDir = Dir.path();
    Options.outputKind = Kind;
    return RunBinary(Options);
}

TEST(ConsoleOutputFailures, AFullDeviceEndsTheRunWithOneHundredOne)
{
    // A device: the banner's first line is handed over at its end and fails.
    BinaryRun Run = RunWithOutput(OutputKind::DevFull);
    EXPECT_EQ(Run.signal, 0);
    EXPECT_EQ(Run.status, 101);
    EXPECT_EQ(Run.errors, "");
}

TEST(ConsoleOutputFailures, APipeWithoutReaderEndsTheRunWithTheBrokenPipeCode)
{
    // Not a device: the first full buffer of 128 bytes meets the closed pipe.
    BinaryRun Run = RunWithOutput(OutputKind::BrokenPipe);
    EXPECT_EQ(Run.signal, 0);
    EXPECT_EQ(Run.status, 29);
    EXPECT_EQ(Run.errors, "");
}

} // namespace
