/*
 * Each stored sum's column names are looked up among the sheet's fields by field name and split
 * into found terms and unknown columns.
 */
#include "engine/SumColumns.h"

namespace tabulix {

int FindSumColumn(const std::vector<DataField>& columns, const QString& storedName) {
    return FindField(columns, ToFieldName(storedName));
}

SumColumn ResolveSum(const SumDefinition& sum, const std::vector<DataField>& columns) {
    SumColumn resolved{sum.name, {}};
    for (const QString& column : sum.columns) {
        // The indexes found are positions in columns, so a name stored twice adds the same column
        // twice.
        if (const int index = FindSumColumn(columns, column); index >= 0)
            resolved.terms.push_back(index);
        else
            resolved.unknownColumns.append(column);
    }
    return resolved;
}

std::vector<SumColumn> ResolveSums(const std::vector<SumDefinition>& sums,
                                   const std::vector<DataField>& sheetFields) {
    std::vector<SumColumn> resolved;
    resolved.reserve(sums.size());
    for (const SumDefinition& sum : sums)
        resolved.push_back(ResolveSum(sum, sheetFields));
    return resolved;
}

} // namespace tabulix
