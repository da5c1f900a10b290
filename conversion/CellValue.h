#pragma once

#include <string_view>

namespace tabulix {

enum class CellKind { ckEmpty, ckNumber, ckText };

// How a value goes into the sheet, as Excel types text put into a cell, minus its
// data-loss traps: a plain decimal number becomes a number; codes with leading
// zeros, ids longer than Excel's 15 digits, dates and the like stay text.
struct CellValue {
    CellKind kind = CellKind::ckEmpty;
    // ckNumber: the cell's value. ckText: what Excel's "+" makes of the text when it
    // is a decimal number kept as text (007 gives 7, a 20-digit id its first 15
    // digits followed by zeros); NaN for any other text, which makes a sum #VALUE!.
    double number = 0;
};

// Rules, on the value without surrounding blanks (spaces, tabs): an optional sign
// + or -, digits, optionally one "." or "," (both the decimal point) followed by
// digits; at most 15 digits in all; no leading zero before another digit (0, 0.5
// and -0,25 are numbers; 007 and 00 are not). The empty value is ckEmpty (no cell
// is written); anything else is ckText and keeps the value exactly, blanks included.
CellValue ClassifyCellValue(std::string_view utf8);

} // namespace tabulix
