// The built program with its standard streams redirected: input taken byte
// for byte, output that cannot be written ends the run with a code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/pty_harness.h"

namespace {

const std::string Dialogue = "# QUARZSET.EXE V1.0\r\n"
                             "  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN \r\n"
                             "  Prosze wpisac czest. w Hz bez przecinkow  : "
                             "  Podaj nazwe pliku binarnego npGENZFR.BIN ";

// Runs the program with standard output into a fresh temporary file.
ProgramEnd RunIntoFile(const std::string& Input, std::string& Output)
{
    std::FILE* File = std::tmpfile();
    if (File == nullptr)
        return ProgramEnd{};
    int Fd = fileno(File);
    ProgramEnd End = RunRedirected(Input, Fd);
    Output.clear();
    lseek(Fd, 0, SEEK_SET);
    char Chunk[512];
    for (ssize_t Got; (Got = read(Fd, Chunk, sizeof Chunk)) > 0;)
        Output.append(Chunk, static_cast<size_t>(Got));
    std::fclose(File);
    return End;
}

TEST(ConsoleRedirected, InputIsTakenByteForByte)
{
    struct Case {
        const char* what;
        std::string input;
    } Cases[] = {
        {"CR LF lines", "125000000\r\n\r\n"},
        // LF is no line end here: SkipLine runs to end of input, the name is empty
        {"LF lines", "125000000\nGENZFR.BIN\n"},
        {"no line end at all", "125000000"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.what);
        std::string Output;
        ProgramEnd End = RunIntoFile(Each.input, Output);
        EXPECT_TRUE(End.hasEnded);
        EXPECT_EQ(End.status, 0);
        EXPECT_EQ(Output, Dialogue);
    }
}

TEST(ConsoleRedirected, AFullDeviceEndsTheRunWithOneHundredOne)
{
    int Full = open("/dev/full", O_WRONLY);
    ASSERT_GE(Full, 0);
    ProgramEnd End = RunRedirected("125000000\r\n\r\n", Full);
    close(Full);
    EXPECT_TRUE(End.hasEnded);
    EXPECT_EQ(End.signal, 0);
    EXPECT_EQ(End.status, 101);
}

TEST(ConsoleRedirected, APipeWithoutReaderEndsTheRunWithACodeNotASignal)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    close(Pipe[0]);
    ProgramEnd End = RunRedirected("125000000\r\n\r\n", Pipe[1]);
    close(Pipe[1]);
    EXPECT_TRUE(End.hasEnded);
    EXPECT_EQ(End.signal, 0);
    EXPECT_EQ(End.status, 29); // the broken-pipe code
}

} // namespace
