// ExtendedReal to decimal text, correctly rounded: the value is significand x
// 2^E; for E >= 0 the integer significand x 2^E, for E < 0 the integer
// significand x 5^-E with the point -E digits from the right. That integer is
// built exactly in fixed-size 32-bit limbs, all its decimal digits are taken
// by repeated division by 10^9, and the first 21 are rounded with every
// further digit in view (ties to the even digit).
#include "core/decimal_text.h"

namespace {

// The largest integer needed: 2^64 x 5^16445 (the smallest denormal), under
// 38300 bits; its decimal digits, under 11520.
constexpr uint32_t LimbCapacity = 1200;
constexpr uint32_t DigitCapacity = 11600;

struct BigInteger {
    uint32_t limbCount; // limbs[0, limbCount), least significant first, no leading zero limb
    uint32_t limbs[LimbCapacity];
};

BigInteger Magnitude;
char AllDigits[DigitCapacity];

void MultiplySmall(BigInteger& N, uint32_t Factor)
{
    uint64_t Carry = 0;
    for (uint32_t At = 0; At < N.limbCount; ++At) {
        uint64_t Each = uint64_t{N.limbs[At]} * Factor + Carry;
        N.limbs[At] = static_cast<uint32_t>(Each);
        Carry = Each >> 32;
    }
    if (Carry != 0)
        N.limbs[N.limbCount++] = static_cast<uint32_t>(Carry);
}

void ShiftLeft(BigInteger& N, uint32_t Bits)
{
    uint32_t Whole = Bits / 32, Part = Bits % 32;
    uint32_t Count = N.limbCount;
    N.limbs[Count + Whole] = 0;
    for (uint32_t At = Count; At-- > 0;) {
        uint64_t Each = uint64_t{N.limbs[At]} << Part;
        N.limbs[At + Whole + 1] |= static_cast<uint32_t>(Each >> 32);
        N.limbs[At + Whole] = static_cast<uint32_t>(Each);
    }
    for (uint32_t At = 0; At < Whole; ++At)
        N.limbs[At] = 0;
    N.limbCount = Count + Whole + 1;
    while (N.limbCount > 0 && N.limbs[N.limbCount - 1] == 0)
        --N.limbCount;
}

// N := N div 10^9; returns N mod 10^9.
uint32_t DivideByBillion(BigInteger& N)
{
    constexpr uint64_t Billion = 1000000000;
    uint64_t Remainder = 0;
    for (uint32_t At = N.limbCount; At-- > 0;) {
        uint64_t Each = (Remainder << 32) | N.limbs[At];
        N.limbs[At] = static_cast<uint32_t>(Each / Billion);
        Remainder = Each % Billion;
    }
    while (N.limbCount > 0 && N.limbs[N.limbCount - 1] == 0)
        --N.limbCount;
    return static_cast<uint32_t>(Remainder);
}

// The decimal digits of N (destroyed), most significant first, at the end of
// AllDigits; returns the index of the first.
uint32_t TakeDigits(BigInteger& N)
{
    uint32_t First = DigitCapacity;
    while (N.limbCount > 0) {
        uint32_t Chunk = DivideByBillion(N);
        for (int Each = 0; Each < 9; ++Each) {
            AllDigits[--First] = static_cast<char>('0' + Chunk % 10);
            Chunk /= 10;
        }
    }
    while (First < DigitCapacity - 1 && AllDigits[First] == '0')
        ++First;
    return First;
}

uint32_t Append(char (&Text)[DecimalTextSize], uint32_t At, const char* Piece)
{
    while (*Piece != '\0')
        Text[At++] = *Piece++;
    Text[At] = '\0';
    return At;
}

} // namespace

uint32_t ExactDecimalDigits(ExtendedReal X, const char*& Digits, int32_t& DecimalExponent)
{
    int32_t Exponent = X.signExponent & 0x7FFF;
    // value = significand x 2^Power
    int32_t Power = (Exponent == 0 ? 1 : Exponent) - 16383 - 63;
    Magnitude.limbCount = 0;
    Magnitude.limbs[0] = static_cast<uint32_t>(X.significand);
    Magnitude.limbs[1] = static_cast<uint32_t>(X.significand >> 32);
    Magnitude.limbCount = Magnitude.limbs[1] != 0 ? 2 : 1;
    int32_t PointFromRight = 0;
    if (Power >= 0) {
        ShiftLeft(Magnitude, static_cast<uint32_t>(Power));
    } else {
        PointFromRight = -Power;
        constexpr uint32_t FivePower13 = 1220703125; // 5^13
        int32_t Left = PointFromRight;
        for (; Left >= 13; Left -= 13)
            MultiplySmall(Magnitude, FivePower13);
        uint32_t Rest = 1;
        for (; Left > 0; --Left)
            Rest *= 5;
        MultiplySmall(Magnitude, Rest);
    }
    uint32_t First = TakeDigits(Magnitude);
    uint32_t DigitCount = DigitCapacity - First;
    Digits = AllDigits + First;
    // The value is 0.d1d2... x 10^(DecimalExponent + 1).
    DecimalExponent = static_cast<int32_t>(DigitCount) - 1 - PointFromRight;
    return DigitCount;
}

uint32_t ExtendedToDecimal(ExtendedReal X, char (&Text)[DecimalTextSize])
{
    bool IsNegative = (X.signExponent & 0x8000) != 0;
    int32_t Exponent = X.signExponent & 0x7FFF;
    uint32_t Length = Append(Text, 0, IsNegative ? "-" : "");
    if (Exponent == 0x7FFF)
        return (X.significand << 1) == 0 ? Append(Text, Length, "Infinity") : Append(Text, 0, "NaN");
    if (X.significand == 0)
        return Append(Text, Length, "0");

    const char* Digits = nullptr;
    int32_t DecimalExponent = 0;
    uint32_t DigitCount = ExactDecimalDigits(X, Digits, DecimalExponent);

    // The first 21 digits, rounded with the rest in view.
    char Kept[DecimalTextDigits];
    for (uint32_t At = 0; At < DecimalTextDigits; ++At)
        Kept[At] = At < DigitCount ? Digits[At] : '0';
    if (DigitCount > DecimalTextDigits) {
        char Next = Digits[DecimalTextDigits];
        bool RestIsZero = true;
        for (uint32_t At = DecimalTextDigits + 1; At < DigitCount && RestIsZero; ++At)
            RestIsZero = Digits[At] == '0';
        bool IsOdd = ((Kept[DecimalTextDigits - 1] - '0') & 1) != 0;
        if (Next > '5' || (Next == '5' && (!RestIsZero || IsOdd))) {
            uint32_t At = DecimalTextDigits;
            while (At > 0 && Kept[At - 1] == '9')
                Kept[--At] = '0';
            if (At == 0) {
                Kept[0] = '1';
                ++DecimalExponent;
            } else {
                ++Kept[At - 1];
            }
        }
    }

    auto Put = [&Text, &Length](char Each) {
        Text[Length++] = Each;
        Text[Length] = '\0';
    };
    if (DecimalExponent >= 0 && DecimalExponent < DecimalTextDigits) {
        for (uint32_t At = 0; At < DecimalTextDigits; ++At) {
            if (At == static_cast<uint32_t>(DecimalExponent) + 1)
                Put('.');
            Put(Kept[At]);
        }
    } else if (DecimalExponent < 0 && DecimalExponent >= -7) {
        Put('0');
        Put('.');
        for (int32_t Zero = -1; Zero > DecimalExponent; --Zero)
            Put('0');
        for (char Each : Kept)
            Put(Each);
    } else {
        Put(Kept[0]);
        Put('.');
        for (uint32_t At = 1; At < DecimalTextDigits; ++At)
            Put(Kept[At]);
        Put('E');
        Put(DecimalExponent < 0 ? '-' : '+');
        uint32_t Magnitude10 = static_cast<uint32_t>(DecimalExponent < 0 ? -DecimalExponent : DecimalExponent);
        char Reversed[6];
        uint32_t Count = 0;
        do {
            Reversed[Count++] = static_cast<char>('0' + Magnitude10 % 10);
            Magnitude10 /= 10;
        } while (Magnitude10 != 0);
        while (Count > 0)
            Put(Reversed[--Count]);
    }
    return Length;
}

void ExtendedToHex(ExtendedReal X, char (&Text)[21])
{
    constexpr char HexDigits[] = "0123456789ABCDEF";
    for (int At = 0; At < 4; ++At)
        Text[At] = HexDigits[(X.signExponent >> (12 - 4 * At)) & 0xF];
    for (int At = 0; At < 16; ++At)
        Text[4 + At] = HexDigits[(X.significand >> (60 - 4 * At)) & 0xF];
    Text[20] = '\0';
}
