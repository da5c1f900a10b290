#pragma once

#include <string>

namespace tabulix::xlsx {

// The last column of a worksheet, XFD, counted from 1.
constexpr int kLastSheetColumn = 16384;

// The spreadsheet letters of a column counted from 1: 1 gives A, 26 Z, 27 AA, 702 ZZ,
// 16384 XFD. Throws tabulix::Error for a column outside 1..kLastSheetColumn.
std::string ColumnLetters(int column);

} // namespace tabulix::xlsx
