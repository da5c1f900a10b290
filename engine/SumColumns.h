#pragma once

#include "engine/ConversionSettings.h"
#include "engine/DataTable.h"
#include "engine/WorkbookSource.h"

#include <vector>

namespace tabulix {

// The one rule by which a sum's stored column name finds its column, in the window's
// ticks as in the workbook: the column whose field name (ToFieldName of its caption)
// is the stored name's field name, without letter case, as the table names its
// fields. The first such column in columns, or -1.
int FindSumColumn(const std::vector<DataField>& columns, const QString& storedName);

// A stored sum as the workbook takes it: each stored column name found with
// FindSumColumn among columns; names without such a column are left out of the
// terms and kept in unknownColumns, to be told about; a name listed twice is two terms.
SumColumn ResolveSum(const SumDefinition& sum, const std::vector<DataField>& columns);

// Every stored sum, in stored order, resolved against the sheet's data columns
// (sheetFields, in sheet order): each one a sum column of the workbook.
std::vector<SumColumn> ResolveSums(const std::vector<SumDefinition>& sums,
                                   const std::vector<DataField>& sheetFields);

} // namespace tabulix
