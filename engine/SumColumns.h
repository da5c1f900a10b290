#pragma once

#include "engine/ConversionSettings.h"
#include "engine/DataTable.h"
#include "engine/WorkbookSource.h"

#include <vector>

namespace tabulix {

// The stored sums as the workbook takes them: every key of "Sumatorios" in file
// order is a sum column; each stored column name is turned into its field name
// and looked up among the sheet's data columns (sheetFields, in sheet order).
// Names without such a column are left out of the terms and kept in the sum's
// unknownColumns, to be told about; a name listed twice is two terms.
std::vector<SumColumn> ResolveSums(const ConversionSettings& settings,
                                   const std::vector<DataField>& sheetFields);

} // namespace tabulix
