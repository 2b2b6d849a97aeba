// The head the fuzzers' inputs share, split and made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The head both fuzzers' inputs share: byte 0 the options, bytes 1 and 2 the
// image's length (least significant first, cut to what follows), then the
// image. Returns the offset of what follows the image.
size_t SplitOptionsAndImage(const uint8_t* Data, size_t Size, uint8_t& Options, std::string& Image);
// The same head, made: the options byte, the length and the image.
std::string JoinOptionsAndImage(uint8_t Options, const std::string& Image);
