/*
 * Turns a 1-based column number into its spreadsheet letters, rejecting numbers outside the sheet.
 */
#include "xlsx/ColumnLetters.h"

#include "platform/Error.h"

namespace tabulix::xlsx {

std::string ColumnLetters(int column) {
    if (column < 1 || column > kLastSheetColumn)
        throw Error(QStringLiteral("Número de columna fuera de rango: %1 (debe estar entre 1 y %2)")
                        .arg(column)
                        .arg(kLastSheetColumn));
    std::string letters;
    // Base 26 without a zero digit: 28 gives (27 % 26) = B, then n = 1 gives A, so AB.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

} // namespace tabulix::xlsx
