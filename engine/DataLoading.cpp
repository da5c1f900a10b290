#include "engine/DataLoading.h"

#include "engine/CsvColumns.h"
#include "engine/CsvDataRows.h"
#include "engine/RowHandOffThread.h"

#include <optional>

namespace tabulix {

namespace {
// Progress is reported every so many rows: often enough for a bar, rarely enough to cost nothing.
constexpr qint64 kRowsPerProgress = 16384;
} // namespace

DataWarnings LoadData(DataTable& table, const QString& path, char32_t separator,
                      const QList<bool>& ticks, const std::function<void(double)>& progress,
                      const DecimalMarkRule& marks, const DateRule& dates) {
    DataWarnings warnings;
    if (FileNotFound(path))
        return warnings;
    warnings.separator = FindLikelySeparator(path, separator);
    const std::vector<int> fieldOfColumn = FieldsOfTickedColumns(ticks);
    CsvDataRows rows(path, separator, fieldOfColumn, table.fieldCount());
    // The rows are stored on a second thread while this one reads and splits the next
    // ones and counts the evidence of their marks and dates: the two take about as long.
    RowEvidence evidence(size_t(table.fieldCount()));
    RowHandOffThread storing(size_t(table.fieldCount()),
                             [&table](const std::vector<std::string_view>& row,
                                      const std::vector<std::uint8_t>&) { table.appendRow(row); });
    std::vector<std::string_view> values;
    qint64 loaded = 0;
    try {
        while (rows.next(values)) {
            evidence.note(values, rows.quoted());
            storing.add(values, rows.quoted());
            if (progress && ++loaded % kRowsPerProgress == 0)
                progress(rows.progress());
        }
    } catch (...) {
        // The rows read so far stay, as the caller is told.
        try {
            storing.finish();
        } catch (...) {
        }
        throw;
    }
    storing.finish();
    const DecimalMarkVotes& votes = evidence.votes;
    const DateVotes& dateVotes = evidence.dates;
    QStringList labels;
    for (const DataField& field : table.fields())
        labels.append(field.label);
    std::optional<DecimalMarkVotes> others;
    if (votes.needsOtherColumns(marks))
        others = ScanOtherColumns(path, separator, fieldOfColumn, [&progress] {
            if (progress)
                progress(1.0);
        });
    table.setDecimalMarks(votes.resolve(marks, separator, labels, &warnings.decimalMarks,
                                        others ? &*others : nullptr));
    table.setDateColumns(dateVotes.resolve(dates, labels, &warnings.dateOrders));
    rows.addWarnings(warnings);
    if (progress)
        progress(1.0);
    return warnings;
}

} // namespace tabulix
