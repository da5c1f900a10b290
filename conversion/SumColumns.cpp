/*
 * Builds each configured sum's column list by looking its stored column names up among the sheet's
 * fields. Names that are found become field indexes in terms, in their stored order. Names that
 * are not found are kept in unknownColumns, and a sum with no matching column still gets its
 * entry.
 */
#include "conversion/SumColumns.h"

namespace tabulix {

std::vector<SumColumn> ResolveSums(const ConversionSettings& settings,
                                   const std::vector<DataField>& sheetFields) {
    std::vector<SumColumn> sums;
    for (const QString& name : settings.ReadSumNames()) {
        SumColumn sum{name, {}};
        for (const QString& column : settings.ReadSumColumns(name)) {
            if (const int index = FindField(sheetFields, ToFieldName(column)); index >= 0)
                sum.terms.push_back(index);
            else
                sum.unknownColumns.append(column);
        }
        sums.push_back(std::move(sum));
    }
    return sums;
}

} // namespace tabulix
