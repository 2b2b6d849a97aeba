// Every failure code a run can end with, named once. The codes below 100 are
// the operating system's error numbers (DOS numbering, onto which each
// platform layer maps its host's errors); 100 to 106 are the console and
// byte-file codes; 150 to 181 device failures; 200 and above the arithmetic,
// the stack check and the break request.
#pragma once

#include <cstdint>

// What went wrong; 0 means nothing. Only the low 8 bits are ever printed or
// handed to the operating system as the exit status.
using FailureCode = uint16_t;

namespace Failure {
// Operating-system error numbers.
inline constexpr FailureCode InvalidFunction = 1;
inline constexpr FailureCode FileNotFound = 2;
inline constexpr FailureCode PathNotFound = 3;
inline constexpr FailureCode NoFreeHandle = 4;
inline constexpr FailureCode AccessDenied = 5;
inline constexpr FailureCode InvalidHandle = 6;
inline constexpr FailureCode SeekError = 25;
inline constexpr FailureCode BrokenPipe = 29;
inline constexpr FailureCode FileExists = 80; // an exclusive create found the name taken
inline constexpr FailureCode FileTooLarge = 98;
inline constexpr FailureCode Other = 99; // a host error without a counterpart

// The console streams and the byte file.
inline constexpr FailureCode ReadPastEnd = 100;   // a byte-file read transferred less than a record
inline constexpr FailureCode DiskFull = 101;      // a write stored fewer bytes than asked: the medium is full
inline constexpr FailureCode NeverNamed = 102;    // open of a byte file never named
inline constexpr FailureCode NotOpen = 103;       // size, seek, read, write, close of a file not open
inline constexpr FailureCode NotReading = 104;    // a stream read while not open for reading
inline constexpr FailureCode NotWriting = 105;    // a stream written while not open for writing
inline constexpr FailureCode InvalidNumber = 106; // the numeric answer is not a number

// Device failures: DeviceFailure + the device error number (0 to 31).
inline constexpr FailureCode DeviceFailure = 150;
inline constexpr FailureCode WriteProtected = DeviceFailure + 0;
inline constexpr FailureCode DriveNotReady = DeviceFailure + 2;
inline constexpr FailureCode WriteFault = DeviceFailure + 10;
inline constexpr FailureCode ReadFault = DeviceFailure + 11;
inline constexpr FailureCode GeneralFailure = DeviceFailure + 12;

// The arithmetic, the stack check and the break request.
inline constexpr FailureCode DivisionByZero = 200;
inline constexpr FailureCode StackOverflow = 202;
inline constexpr FailureCode ArithmeticOverflow = 205;
inline constexpr FailureCode ArithmeticUnderflow = 206;
inline constexpr FailureCode InvalidOperation = 207;
inline constexpr FailureCode Break = 255; // exit status only, no report
} // namespace Failure
