// vectorcheck OPERATION IMPLEMENTATION [ROUNDING]: runs every reference line
// on standard input through one implementation of the unit, from clear flags
// with every exception masked, and compares result bits and the five flags.
// Prints each mismatch and "N passed, M failed"; exits 1 on any mismatch.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "runtime/arithmetic.h"

namespace {

// The values must match the numbers in Operations below, because main casts the number found there
// straight to this type. Reordering one without the other would run a different operation than the
// one named.
enum class Operation : uint8_t { Add, Mul, Div, ToInt32 };

struct Choice {
    const char* name;
    uint16_t value;
};

constexpr Choice Operations[] = {{"add", 0}, {"mul", 1}, {"div", 2}, {"to_i32", 3}};
// Each value is the two-bit rounding field of the x87 control word, which main shifts to bits 10
// and 11. For max, 2 << 10 is 0x0800, and together with 0x037F that gives 0x0B7F.
constexpr Choice Roundings[] = {{"near_even", 0}, {"min", 1}, {"max", 2}, {"minMag", 3}};

// Value is written only on an exact, case-sensitive match. On false it keeps what it held, so a
// caller without a default must not read it.
bool Find(const Choice* Table, size_t Count, const char* Name, uint16_t& Value)
{
    for (size_t Each = 0; Each < Count; ++Each)
        if (std::strcmp(Table[Each].name, Name) == 0) {
            Value = Table[Each].value;
            return true;
        }
    return false;
}

// The vector flag byte: 01 inexact, 02 underflow, 04 overflow, 08 division
// by zero, 10 invalid. DE has no bit there.
uint8_t VectorFlags(ArithmeticFlags Flags)
{
    uint8_t Byte = 0;
    if (Flags & ArithmeticFlag::Inexact)
        Byte |= 0x01;
    if (Flags & ArithmeticFlag::Underflow)
        Byte |= 0x02;
    if (Flags & ArithmeticFlag::Overflow)
        Byte |= 0x04;
    if (Flags & ArithmeticFlag::DivideByZero)
        Byte |= 0x08;
    if (Flags & ArithmeticFlag::Invalid)
        Byte |= 0x10;
    return Byte;
}

// Reads exactly Digits hex digits.
bool ReadDigits(const char*& At, int Digits, uint64_t& Value)
{
    Value = 0;
    for (int Each = 0; Each < Digits; ++Each, ++At) {
        char C = *At;
        uint64_t Digit;
        // The terminating zero is not a hex digit, so a line that is too short fails here and is
        // never read past its end. At then stays on the character that failed.
        if (C >= '0' && C <= '9')
            Digit = static_cast<uint64_t>(C - '0');
        else if (C >= 'A' && C <= 'F')
            Digit = static_cast<uint64_t>(C - 'A' + 10);
        else if (C >= 'a' && C <= 'f')
            Digit = static_cast<uint64_t>(C - 'a' + 10);
        else
            return false;
        // The first digit ends up highest: "1F" gives 1, then 1 << 4 | 15 = 31. Sixteen digits
        // fill the 64 bits exactly.
        Value = Value << 4 | Digit;
    }
    return true;
}

// A field ends at one space, or at the end of the line for the last one.
bool EndOfField(const char*& At, bool IsLast)
{
    if (IsLast)
        return *At == '\0' || *At == '\n' || *At == '\r';
    // At moves on even when the character is not a space, so after a false result the rest of the
    // line must not be parsed.
    return *At++ == ' ';
}

// One hex field of Digits digits.
bool ReadHex(const char*& At, int Digits, uint64_t& Value, bool IsLast = false)
{
    return ReadDigits(At, Digits, Value) && EndOfField(At, IsLast);
}

// 4 digits of sign and biased exponent, then the 16 of the significand.
bool ReadReal(const char*& At, ExtendedReal& Value)
{
    uint64_t High;
    uint64_t Low;
    // The two parts stand together without a space: "3FFF8000000000000000 " is 1.0. The closing
    // space is required because the flags field follows every real, directly or later in the line.
    if (!ReadDigits(At, 4, High) || !ReadDigits(At, 16, Low) || !EndOfField(At, false))
        return false;
    Value = ExtendedReal{Low, static_cast<uint16_t>(High)};
    return true;
}

// Prints the 20 digits in the form ReadReal takes, so a reported value can be searched for in the
// vectors.
void PrintReal(ExtendedReal X) { std::printf("%04X%016llX", X.signExponent, static_cast<unsigned long long>(X.significand)); }

int Usage()
{
    std::fprintf(stderr, "usage: vectorcheck add|mul|div|to_i32 hardware|soft [near_even|minMag|min|max] < vectors\n");
    // Status 2 keeps a bad command line apart from status 1, which means mismatches.
    return 2;
}

} // namespace

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount < 3 || ArgumentCount > 4)
        return Usage();
    uint16_t OperationIndex;
    uint16_t Rounding = 0;
    if (!Find(Operations, std::size(Operations), Arguments[1], OperationIndex))
        return Usage();
    ArithmeticEngine Engine;
    if (std::strcmp(Arguments[2], "hardware") == 0)
        Engine = ArithmeticEngine::Coprocessor;
    else if (std::strcmp(Arguments[2], "soft") == 0)
        Engine = ArithmeticEngine::Exact;
    else
        return Usage();
    if (ArgumentCount == 4 && !Find(Roundings, std::size(Roundings), Arguments[3], Rounding))
        return Usage();
    const Operation Op = static_cast<Operation>(OperationIndex);
    // Every exception masked, 64-bit significand, the chosen direction.
    const ArithmeticControl Control = static_cast<ArithmeticControl>(0x037F | Rounding << 10);

    uint64_t Passed = 0;
    uint64_t Failed = 0;
    uint64_t LineNumber = 0;
    // The longest well-formed line has three reals of 20 digits, three spaces and two flag digits,
    // 65 characters before the line break.
    char Line[256];
    while (std::fgets(Line, sizeof Line, stdin) != nullptr) {
        ++LineNumber;
        // Blank lines count towards the line number, but neither pass nor fail.
        if (Line[0] == '\n' || Line[0] == '\0')
            continue;
        const char* At = Line;
        ExtendedReal A{};
        ExtendedReal B{};
        ExtendedReal ExpectedReal{};
        uint64_t ExpectedInteger = 0;
        uint64_t ExpectedFlags = 0;
        // Each further read hangs on this result through &&, so parsing stops at the first bad
        // field.
        bool WellFormed = ReadReal(At, A);
        if (Op == Operation::ToInt32)
            WellFormed = WellFormed && ReadHex(At, 8, ExpectedInteger);
        else
            WellFormed = WellFormed && ReadReal(At, B) && ReadReal(At, ExpectedReal);
        WellFormed = WellFormed && ReadHex(At, 2, ExpectedFlags, true);
        if (!WellFormed) {
            // A malformed line counts as a failure, so damaged vectors cannot end in exit status
            // 0.
            ++Failed;
            std::printf("line %llu: malformed: %s", static_cast<unsigned long long>(LineNumber), Line);
            continue;
        }

        if (Op == Operation::ToInt32) {
            IntegerOutcome Got = EngineRoundToInt32(Engine, A, Control);
            // Compared as unsigned bits, -1 becomes FFFFFFFF and equals the eight digits read.
            // Widened with its sign to 64 bits it would not.
            uint32_t GotBits = static_cast<uint32_t>(Got.value);
            uint8_t GotFlags = VectorFlags(Got.flags);
            if (GotBits == ExpectedInteger && GotFlags == ExpectedFlags) {
                ++Passed;
                continue;
            }
            ++Failed;
            std::printf("line %llu: ", static_cast<unsigned long long>(LineNumber));
            PrintReal(A);
            std::printf(" expected %08llX %02llX got %08X %02X\n", static_cast<unsigned long long>(ExpectedInteger),
                        static_cast<unsigned long long>(ExpectedFlags), GotBits, GotFlags);
            continue;
        }

        // Conversions have already continued the loop, so the last branch can only be Div.
        RealOutcome Got = Op == Operation::Add   ? EngineSum(Engine, A, B, Control)
                          : Op == Operation::Mul ? EngineProduct(Engine, A, B, Control)
                                                 : EngineQuotient(Engine, A, B, Control);
        uint8_t GotFlags = VectorFlags(Got.flags);
        // Comparing bits instead of numbers tells +0 from -0 (0000 against 8000 in signExponent)
        // and lets a NaN match only the same NaN pattern.
        if (Got.value.significand == ExpectedReal.significand &&
            Got.value.signExponent == ExpectedReal.signExponent && GotFlags == ExpectedFlags) {
            ++Passed;
            continue;
        }
        ++Failed;
        std::printf("line %llu: ", static_cast<unsigned long long>(LineNumber));
        PrintReal(A);
        std::printf(" ");
        PrintReal(B);
        std::printf(" expected ");
        PrintReal(ExpectedReal);
        std::printf(" %02llX got ", static_cast<unsigned long long>(ExpectedFlags));
        PrintReal(Got.value);
        std::printf(" %02X\n", GotFlags);
    }
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(Passed),
                static_cast<unsigned long long>(Failed));
    // Input without any vectors prints two zeros and exits 0.
    return Failed == 0 ? 0 : 1;
}
