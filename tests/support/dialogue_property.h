// What must hold for the whole dialogue whatever its standard input and its
// image hold: shared by the dialogue fuzzer and the test that replays its
// seeds and findings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/scripted_platform.h"

// One fuzz input, split: byte 0 holds the options (bit 0 output is a device,
// bit 1 input arrives a line per read, bit 2 software arithmetic through
// "87=N", bit 3 the image is read-only), bytes 1 and 2 the image's length
// (least significant first, cut to what follows), then the image, then
// standard input. The image is the file "fw.bin".
struct DialogueCase {
    Script setup;
    std::string image;
};
DialogueCase SplitDialogueInput(const uint8_t* Data, size_t Size);

// The inverse, for writing seeds.
std::string JoinDialogueInput(uint8_t Options, const std::string& ImageBytes, const std::string& Input);

// Runs the dialogue on the case in a child and checks: it ended through the
// exit of the run frame; the image kept its length and every byte before its
// last 36; those changed only after a frame 00 FF .. FF 00 and a run ending
// with status 0, and then into a framed block; the output starts with the
// banner and ends with a report of the status exactly when that is neither 0
// nor 255. Returns an empty text when all hold, else what did not.
std::string CheckDialogue(const DialogueCase& Case);
