// What must hold for the commands whatever their arguments: shared by the
// commands' fuzzer and the test that replays its seeds and findings and
// sweeps argument vectors made of the commands' own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_platform.h"

// One fuzz input, split: byte 0 holds the options (bit 0 the image is
// read-only, bit 1 software arithmetic through "87=N", bit 2 "fw.bin" is a
// directory), bytes 1 and 2 the image's length (least significant first, cut
// to what follows), then the image, then the arguments after the program's
// name, each ended by a byte 0 (the last one by the input's end).
struct CommandCase {
    Script setup;
    std::string image;
    std::vector<std::string> arguments;
};
CommandCase SplitCommandInput(const uint8_t* Data, size_t Size);

// The inverse, for writing seeds.
std::string JoinCommandInput(uint8_t Options, const std::string& ImageBytes, const std::vector<std::string>& Arguments);

// Runs the commands on the case in a child and checks: the run ended through
// Os.exit with status 0, 1 or 2; the image changed only in a run that ended
// with status 0, named "patch" and was not a dry run, and then only in its
// last 36 bytes, into a framed block, with its length kept; the help was
// shown exactly when "--help" or "-h" stood as an option (not as the value
// of an option, not after "--"), and then with status 0; standard error is
// empty at status 0 and one line starting "quarzset: " (with the hint to
// --help at a usage error) otherwise. Returns an empty text when all hold,
// else what did not.
std::string CheckCommands(const CommandCase& Case);
