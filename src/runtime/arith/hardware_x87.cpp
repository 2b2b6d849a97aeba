// The x87 path: each operation installs the control's precision and rounding
// with every exception masked, loads its operands from memory, runs one
// instruction, stores the result and reads the status word. Nothing is left
// on the register stack between operations. The status flags stay in the
// unit until cleared (clearing costs more than the operation itself); every
// other control word is installed only after clearing them, so they never
// meet an unmasked exception.
#include "runtime/arith/x87_unit.h"

#include <cstddef>

// fldt and fstpt move ten bytes of memory: the 64-bit significand at the
// lowest address, then the 16-bit sign and exponent. ExtendedReal must lay
// its fields out exactly so, with nothing in between.
static_assert(offsetof(ExtendedReal, significand) == 0, "the significand must come first");
static_assert(offsetof(ExtendedReal, signExponent) == 8, "sign and exponent must follow the significand");
static_assert(sizeof(ExtendedReal::significand) == 8 && sizeof(ExtendedReal::signExponent) == 2,
              "an ExtendedReal must hold the ten bytes of the x87 format");

namespace {

// Status word bits 0-5 are the flags in the order of ArithmeticFlags.
constexpr uint16_t FlagBits = 0x3F;

uint16_t Masked(ArithmeticControl Control) { return static_cast<uint16_t>(Control | FlagBits); }

} // namespace

ExtendedReal X87Sum(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, ArithmeticFlags& Flags)
{
    ExtendedReal Z{};
    uint16_t Word = Masked(Control);
    uint16_t Status;
    asm volatile("fldcw %[Word]\n\t"
                 "fldt %[B]\n\t"
                 "fldt %[A]\n\t"
                 "fadd %%st(1), %%st\n\t"
                 "fstpt %[Z]\n\t"
                 "fstp %%st(0)\n\t"
                 "fnstsw %[Status]"
                 : [Z] "=m"(Z), [Status] "=m"(Status)
                 : [A] "m"(A), [B] "m"(B), [Word] "m"(Word)
                 : "st", "st(1)");
    Flags |= static_cast<ArithmeticFlags>(Status & FlagBits);
    return Z;
}

ExtendedReal X87Product(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, ArithmeticFlags& Flags)
{
    ExtendedReal Z{};
    uint16_t Word = Masked(Control);
    uint16_t Status;
    asm volatile("fldcw %[Word]\n\t"
                 "fldt %[B]\n\t"
                 "fldt %[A]\n\t"
                 "fmul %%st(1), %%st\n\t"
                 "fstpt %[Z]\n\t"
                 "fstp %%st(0)\n\t"
                 "fnstsw %[Status]"
                 : [Z] "=m"(Z), [Status] "=m"(Status)
                 : [A] "m"(A), [B] "m"(B), [Word] "m"(Word)
                 : "st", "st(1)");
    Flags |= static_cast<ArithmeticFlags>(Status & FlagBits);
    return Z;
}

ExtendedReal X87Quotient(ExtendedReal A, ExtendedReal B, ArithmeticControl Control, ArithmeticFlags& Flags)
{
    ExtendedReal Z{};
    uint16_t Word = Masked(Control);
    uint16_t Status;
    // st = st / st(1): the dividend on top, the divisor below it.
    asm volatile("fldcw %[Word]\n\t"
                 "fldt %[B]\n\t"
                 "fldt %[A]\n\t"
                 "fdiv %%st(1), %%st\n\t"
                 "fstpt %[Z]\n\t"
                 "fstp %%st(0)\n\t"
                 "fnstsw %[Status]"
                 : [Z] "=m"(Z), [Status] "=m"(Status)
                 : [A] "m"(A), [B] "m"(B), [Word] "m"(Word)
                 : "st", "st(1)");
    Flags |= static_cast<ArithmeticFlags>(Status & FlagBits);
    return Z;
}

int32_t X87RoundToInt32(ExtendedReal X, ArithmeticControl Control, ArithmeticFlags& Flags)
{
    int32_t Z = 0;
    uint16_t Word = Masked(Control);
    uint16_t Status;
    asm volatile("fldcw %[Word]\n\t"
                 "fldt %[X]\n\t"
                 "fistpl %[Z]\n\t"
                 "fnstsw %[Status]"
                 : [Z] "=m"(Z), [Status] "=m"(Status)
                 : [X] "m"(X), [Word] "m"(Word)
                 : "st");
    Flags |= static_cast<ArithmeticFlags>(Status & FlagBits);
    return Z;
}

int64_t X87RoundToInt64(ExtendedReal X, ArithmeticControl Control, ArithmeticFlags& Flags)
{
    int64_t Z = 0;
    uint16_t Word = Masked(Control);
    uint16_t Status;
    asm volatile("fldcw %[Word]\n\t"
                 "fldt %[X]\n\t"
                 "fistpll %[Z]\n\t"
                 "fnstsw %[Status]"
                 : [Z] "=m"(Z), [Status] "=m"(Status)
                 : [X] "m"(X), [Word] "m"(Word)
                 : "st");
    Flags |= static_cast<ArithmeticFlags>(Status & FlagBits);
    return Z;
}

void X87ClearFlags() { asm volatile("fnclex"); }

uint16_t X87ReadControl()
{
    uint16_t Word;
    asm volatile("fnstcw %0" : "=m"(Word));
    return Word;
}

void X87InstallControl(uint16_t Control)
{
    asm volatile("fnclex\n\t"
                 "fldcw %0"
                 :
                 : "m"(Control));
}

uint16_t X87ResetAndReadControl()
{
    uint16_t Word = 0;
    asm volatile("fninit\n\t"
                 "fnstcw %0"
                 : "=m"(Word));
    return Word;
}

bool X87InfinitiesCompareEqual()
{
    const ExtendedReal PlusInfinity{0x8000000000000000, 0x7FFF};
    uint16_t Status;
    // Compare -infinity (on top) with +infinity, popping both; C3 alone set
    // means equal.
    asm volatile("fninit\n\t"
                 "fldt %[Infinity]\n\t"
                 "fld %%st(0)\n\t"
                 "fchs\n\t"
                 "fcompp\n\t"
                 "fnstsw %[Status]\n\t"
                 "fninit"
                 : [Status] "=m"(Status)
                 : [Infinity] "m"(PlusInfinity)
                 : "st", "st(1)");
    return (Status & 0x4500) == 0x4000;
}
