#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

namespace tabulix {

enum class CellKind { ckEmpty, ckNumber, ckText };

// The character that separates a number's integer part from its fraction in one
// column; the other one of the two is that column's thousands separator.
enum class DecimalMark : char { dmPoint = '.', dmComma = ',' };

// How a value goes into the sheet, as Excel types text put into a cell, minus its
// data-loss traps: a plain decimal number becomes a number; codes with leading
// zeros, ids longer than Excel's 15 digits, dates and the like stay text.
struct CellValue {
    CellKind kind = CellKind::ckEmpty;
    // ckNumber: the cell's value. ckText: what Excel's "+" makes of the text when it
    // is a decimal number kept as text (007 gives 7, a 20-digit id its first 15
    // digits followed by zeros); NaN for any other text, which makes a sum #VALUE!.
    double number = 0;
    // ckNumber: how many decimals its text had, when its value is that text's digits
    // divided by a power of ten, and those digits as a whole number: the value's text is
    // known without working it out from the double. -1 otherwise.
    std::int8_t decimals = -1;
    std::uint64_t digits = 0;
};

// Rules, on the value without surrounding blanks (spaces, tabs): an optional sign
// + or -, an integer part, optionally the decimal mark followed by digits; at least
// one digit before or after the mark (",5" is 0.5 with the comma, "-.25" is -0.25
// with the point). The integer part is digits, or digits grouped in threes by the
// other mark after a first group of one to three digits (with the comma: 1.000 is
// 1000, 12.345.678 and 1.234,56 are numbers; 1.5, 5.10 and 1.2345 are not). At most
// 15 integer digits (more is an id); the fraction may be of any length, as programs
// write a double exactly ("3.2260000000000004"): the number is the nearest double.
// No leading zero before another digit (0, 0,5 and -0,25 are numbers; 007, 00 and
// 0.500 with the comma are not). The empty value is ckEmpty (no cell is written);
// anything else is ckText and keeps the value exactly, blanks included.
CellValue ClassifyCellValue(std::string_view utf8, DecimalMark mark);

// Which marks can read a value as a number: the evidence for a column's mark.
enum class DecimalEvidence {
    deNone,      // no mark, or a number with neither mark (12; texto; 007,5)
    deCommaOnly, // a number only with the comma as the mark (1,5; 1.234,56; ,5)
    dePointOnly, // a number only with the point as the mark (1.5; 1,234.56)
    deEither,    // a number with either mark, a different one (1.000; 23.110; 1,500)
};
DecimalEvidence DecimalEvidenceOf(std::string_view utf8);

// The looser test for a number typed into an edit or written in Config.ini: true for a
// non-empty text of digits and "+,-." that ends in a digit and has no "-" other than as
// its first character (only the first "-" is looked at).
bool IsNumericText(const QString& text);

} // namespace tabulix
