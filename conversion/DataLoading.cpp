#include "conversion/DataLoading.h"

#include "conversion/CsvColumns.h"
#include "conversion/CsvDataRows.h"

namespace tabulix {

namespace {
// Progress is reported every so many rows: often enough for a bar, rarely enough to cost nothing.
constexpr qint64 kRowsPerProgress = 16384;
} // namespace

// Loads the ticked columns of a CSV file row by row into the table, while recording for each field
// the decimal marks and date forms it holds. Once the last row is read, those records decide each
// column's decimal mark and which columns hold dates. The decisions and other findings come back
// as DataWarnings.
DataWarnings LoadData(DataTable& table, const QString& path, char32_t separator,
                      const QList<bool>& ticks, const std::function<void(double)>& progress,
                      const DecimalMarkRule& marks, const DateRule& dates) {
    DataWarnings warnings;
    // A missing file returns empty warnings and leaves the table untouched.
    if (FileNotFound(path))
        return warnings;
    warnings.separator = FindLikelySeparator(path, separator);
    // For example, ticks [true, false, true] map header positions to fields 0, -1 and 1.
    CsvDataRows rows(path, separator, FieldsOfTickedColumns(ticks), table.fieldCount());
    DecimalMarkVotes votes(size_t(table.fieldCount()));
    DateVotes dateVotes(size_t(table.fieldCount()));
    std::vector<std::string_view> values;
    qint64 loaded = 0;
    while (rows.next(values)) {
        table.appendRow(values);
        for (size_t field = 0; field < values.size(); ++field) {
            votes.note(field, values[field]);
            dateVotes.note(field, values[field]);
        }
        // Reports after rows 16384, 32768 and so on; loaded is only counted when a progress
        // callback is set.
        if (progress && ++loaded % kRowsPerProgress == 0)
            progress(rows.progress());
    }
    // Labels are taken in field order, so a warning can name the column a decision concerns.
    QStringList labels;
    for (const DataField& field : table.fields())
        labels.append(field.label);
    table.setDecimalMarks(votes.resolve(marks, labels, &warnings.decimalMarks));
    table.setDateColumns(dateVotes.resolve(dates, labels, &warnings.dateOrders));
    rows.addWarnings(warnings);
    // Ensures the bar ends at 1.0 even when the row count is not a multiple of 16384.
    if (progress)
        progress(1.0);
    return warnings;
}

} // namespace tabulix
