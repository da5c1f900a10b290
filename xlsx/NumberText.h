#pragma once

namespace tabulix::xlsx {

// The room NumberText needs: the longest shortest form of a double,
// "-2.2250738585072014e-308", is 24 characters.
constexpr int kNumberTextRoom = 32;

// Writes value at first as std::to_chars(first, last, value) does: the shortest text that
// reads back as value, fixed or with an exponent, whichever is shorter (fixed on a tie).
// Returns the end. A sheet writes millions of numbers, most of them with few digits: those
// are found with a division or a few, the rest go to the library.
// last - first must be at least kNumberTextRoom.
char* NumberText(char* first, char* last, double value);

} // namespace tabulix::xlsx
