#pragma once

#include <QtGlobal>

namespace tabulix {

// Throws tabulix::Error with a Spanish message when a sheet of this many columns
// (data columns and sums together) would not fit in an Excel sheet.
void CheckSheetColumnCount(qint64 columns);

} // namespace tabulix
