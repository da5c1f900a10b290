#pragma once

#include "xlsx/ColumnLetters.h"

#include <QtGlobal>

namespace tabulix {

// Excel's sheet size: kMaxSheetRows rows, xlsx::kLastSheetColumn columns.
constexpr qint64 kMaxSheetRows = 1048576;

// Throw tabulix::Error with a Spanish message when a sheet of this many columns
// (data columns and sums together), or of this many data rows below the header,
// would not fit in an Excel sheet.
void CheckSheetColumnCount(qint64 columns);
void CheckSheetRowCount(qint64 dataRows);

} // namespace tabulix
