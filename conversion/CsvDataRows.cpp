#include "conversion/CsvDataRows.h"

#include <algorithm>

namespace tabulix {

namespace {

// Blanks and control characters (codes 0 to 32) only: such a line holds no data.
bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

} // namespace

CsvDataRows::CsvDataRows(const QString& path, char32_t separator, std::vector<int> fieldOfColumn,
                         int fieldCount)
    : fReader(path), fSplitter(separator), fFieldOfColumn(std::move(fieldOfColumn)),
      fFieldCount(fieldCount) {
    std::string_view header;
    fReader.readLine(header); // the header is never data
}

bool CsvDataRows::next(std::vector<std::string_view>& values) {
    std::string_view line;
    while (fReader.readLine(line)) {
        if (IsBlankLine(line))
            continue;
        const std::vector<std::string_view>& fields = fSplitter.split(line);
        values.assign(size_t(fFieldCount), std::string_view());
        const size_t used = std::min(fields.size(), fFieldOfColumn.size());
        // A field past fFieldCount (more ticks than the table has fields) has no
        // place in the row and is left out.
        for (size_t i = 0; i < used; ++i)
            if (const int field = fFieldOfColumn[i]; field >= 0 && field < fFieldCount)
                values[size_t(field)] = fields[i];
        return true;
    }
    return false;
}

qint64 CsvDataRows::CountRows(const QString& path) {
    platform::TextFileReader reader(path);
    std::string_view line;
    reader.readLine(line); // the header
    qint64 rows = 0;
    while (reader.readLine(line))
        if (!IsBlankLine(line))
            ++rows;
    return rows;
}

double CsvDataRows::progress() const {
    const qint64 size = fReader.fileSize();
    return size > 0 ? std::min(1.0, double(fReader.bytesConsumed()) / double(size)) : 1.0;
}

std::vector<int> FieldsOfTickedColumns(const QList<bool>& ticks) {
    std::vector<int> fieldOfColumn;
    fieldOfColumn.reserve(size_t(ticks.size()));
    int next = 0;
    for (const bool ticked : ticks)
        fieldOfColumn.push_back(ticked ? next++ : -1);
    return fieldOfColumn;
}

} // namespace tabulix
