#pragma once

#include "conversion/CsvSplit.h"
#include "platform/TextFileReader.h"

#include <QString>
#include <string_view>
#include <vector>

namespace tabulix {

// The data lines of a CSV file as rows of the table's fields: the header line is
// skipped, lines that are blank (only characters 0 to 32) are skipped, and each
// header position whose column is imported gives the value of its field; a short
// line leaves the remaining fields empty and values past the header are ignored.
class CsvDataRows {
public:
    // fieldOfColumn[i] is the field that header position i fills, or -1; a field
    // of fieldCount or more is filled by none.
    CsvDataRows(const QString& path, char32_t separator, std::vector<int> fieldOfColumn,
                int fieldCount);

    // The next row's values, one per field; views valid until the next call.
    bool next(std::vector<std::string_view>& values);
    // Share of the file read so far, 0 to 1.
    double progress() const;
    // How many rows next() gives for the file, found by reading it through once.
    static qint64 CountRows(const QString& path);

private:
    platform::TextFileReader fReader;
    CsvSplitter fSplitter;
    std::vector<int> fFieldOfColumn;
    int fFieldCount;
};

// The field each header position fills when the ticked columns are imported in
// header order: ticked position i fills the next field, unticked ones fill none.
std::vector<int> FieldsOfTickedColumns(const QList<bool>& ticks);

} // namespace tabulix
