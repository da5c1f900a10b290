#include "conversion/DataLoading.h"

#include "conversion/CsvColumns.h"
#include "conversion/CsvDataRows.h"

namespace tabulix {

namespace {
// Progress is reported every so many rows: often enough for a bar, rarely enough to cost nothing.
constexpr qint64 kRowsPerProgress = 16384;
} // namespace

void LoadData(DataTable& table, const QString& path, char32_t separator, const QList<bool>& ticks,
              const std::function<void(double)>& progress) {
    if (FileNotFound(path))
        return;
    CsvDataRows rows(path, separator, FieldsOfTickedColumns(ticks), table.fieldCount());
    std::vector<std::string_view> values;
    qint64 loaded = 0;
    while (rows.next(values)) {
        table.appendRow(values);
        if (progress && ++loaded % kRowsPerProgress == 0)
            progress(rows.progress());
    }
    if (progress)
        progress(1.0);
}

} // namespace tabulix
