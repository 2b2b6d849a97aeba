// The hexadecimal listing of a block: four rows (bytes 1-2, 3-18, 19-34,
// 35-36), each two blanks, then every byte as two upper-case digits and two
// blanks, then the line end. Every piece is a statement of its own.
#include "dialogue/dialogue.h"

#include "runtime/failure.h"
#include "runtime/hex_digit.h"

namespace {

// First and last byte of each row.
struct BlockRow {
    uint8_t first;
    uint8_t last;
};
constexpr BlockRow BlockRows[4] = {{1, 2}, {3, 18}, {19, 34}, {35, 36}};

// WriteHexByte keeps no local variables.
constexpr uint16_t WriteHexByteLocals = 0;

} // namespace

void WriteHexByte(uint8_t Byte)
{
    StackCheck(WriteHexByteLocals);

    WriteChar(ConsoleOut, static_cast<uint8_t>(HexDigits[(Byte & 0xF0) >> 4]));
    EndWrite(ConsoleOut);
    CheckIo();

    WriteChar(ConsoleOut, static_cast<uint8_t>(HexDigits[Byte & 0x0F]));
    WriteChar(ConsoleOut, ' ');
    EndWrite(ConsoleOut);
    CheckIo();
}

void ListBlock(const TuningBlock& Block)
{
    for (const BlockRow& Row : BlockRows) {
        WriteText(ConsoleOut, "  ");
        EndWrite(ConsoleOut);
        CheckIo();

        for (uint8_t Each = Row.first; Each <= Row.last; ++Each) {
            WriteHexByte(Block.bytes[Each]);
            WriteChar(ConsoleOut, ' ');
            EndWrite(ConsoleOut);
            CheckIo();
        }

        WriteLineEnd(ConsoleOut);
        CheckIo();
    }
}
