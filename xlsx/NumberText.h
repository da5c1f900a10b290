#pragma once

#include <cstdint>

namespace tabulix::xlsx {

// The powers of ten a double holds exactly, 10^0 to 10^22: a whole number below 2^53
// divided or multiplied by one of them is rounded once, so exactly as from a decimal text.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The room NumberText needs: the longest shortest form of a double,
// "-2.2250738585072014e-308", is 24 characters.
constexpr int kNumberTextRoom = 32;

// Writes value at first as std::to_chars(first, last, value) does: the shortest text that
// reads back as value, fixed or with an exponent, whichever is shorter (fixed on a tie).
// Returns the end. A sheet writes millions of numbers, most of them with few digits: those
// are found with a division or a few, the rest go to the library. decimals, when not
// negative, tells how many decimals the value's text likely has at most (a value read
// from a text with that many, or a sum of such values): only that many are tried before
// the library is asked. Any value gives the same text; a right one gives it sooner.
// last - first must be at least kNumberTextRoom.
char* NumberText(char* first, char* last, double value, int decimals = -1);

// A number as the decimal text it was read from: digits / 10^decimals, with at most 15
// significant digits (digits below 10^15) and 22 decimals.
struct DecimalNumber {
    std::uint64_t digits = 0;
    int decimals = 0;
    bool negative = false;
};

// Writes what NumberText writes for the double nearest to number, without looking for it:
// the decimal itself, its trailing zeros dropped, is that double's shortest text.
char* NumberText(char* first, char* last, const DecimalNumber& number);

} // namespace tabulix::xlsx
