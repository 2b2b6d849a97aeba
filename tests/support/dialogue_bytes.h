// The bytes the dialogue's tests share, on every build: the answers, the
// blocks of a patched image and the dialogue's output around them.
#pragma once

#include <string>

namespace PatchFixture {

// The two answers: the crystal frequency and the image's name.
inline const std::string Answers = "125000000\r\nfw.bin\r\n";
inline const std::string ImageName = "fw.bin";

// The block for 125000000 Hz.
inline const std::string NewBytes("\x00\xFF\x14\x7A\xE1\x48\x02\x0C\x49\xBA\x00\x34\x6D\xC6\x00\x05\x3E\x2D"
                                  "\x00\x00\x86\x38\x00\x00\x0D\x6C\x00\x00\x01\x58\x00\x00\x00\x22\xFF\x00",
                                  36);
// A block of the current layout with every digit in its words.
inline const std::string OldBytes("\x00\xFF\x01\x23\x45\x67\x89\xAB\xCD\xEF\x0A\x1B\x2C\x3D\x4E\x5F\x60\x71"
                                  "\x82\x93\xA4\xB5\xC6\xD7\xE8\xF9\x0F\xF0\xFF\x00\x10\x20\x30\x40\xFF\x00",
                                  36);
// What comes before the block in an image.
inline const std::string Head = "twenty bytes of code";
// An image holding OldBytes, and the same image patched for 125000000 Hz.
inline const std::string OldImage = Head + OldBytes;
inline const std::string NewImage = Head + NewBytes;

// The dialogue's output up to the listing (both prompts, redirected), and
// from the listing to the closing line for an image holding OldBytes.
inline const std::string Banner = "# QUARZSET.EXE V1.0\r\n"
                                  "  Program sluzy do modyfikowania czestotliwosci generatora Xtal w pliki .BIN \r\n"
                                  "  Prosze wpisac czest. w Hz bez przecinkow  : "
                                  "  Podaj nazwe pliku binarnego npGENZFR.BIN ";

inline const std::string NewListing = "  00  FF  \r\n"
                                      "  14  7A  E1  48  02  0C  49  BA  00  34  6D  C6  00  05  3E  2D  \r\n"
                                      "  00  00  86  38  00  00  0D  6C  00  00  01  58  00  00  00  22  \r\n"
                                      "  FF  00  \r\n";
inline const std::string OldListing = "  00  FF  \r\n"
                                      "  01  23  45  67  89  AB  CD  EF  0A  1B  2C  3D  4E  5F  60  71  \r\n"
                                      "  82  93  A4  B5  C6  D7  E8  F9  0F  F0  FF  00  10  20  30  40  \r\n"
                                      "  FF  00  \r\n";

// The rest of the run that patches an image holding OldBytes, named Name
// (its bytes as typed).
inline std::string AcceptedFor(const std::string& Name)
{
    return "  Dane: " + Name + " zamieniono z zapisu: \r\n" + OldListing + "  na nastepuj: \r\n" + NewListing +
           "  Plik zostal zmodyfikowany.\r\n# 2ZFR\r\n";
}
inline const std::string Accepted = AcceptedFor(ImageName);

} // namespace PatchFixture
