#include "engine/CsvDataRows.h"

#include "engine/MarkCountingThread.h"

#include <algorithm>

namespace tabulix {

namespace {

// Blanks and control characters (codes 0 to 32) only: such a line holds no data.
bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// How often a long pass looks whether it has been cancelled.
constexpr qint64 kRowsPerCancelCheck = 16384;

} // namespace

CsvDataRows::CsvDataRows(const QString& path, char32_t separator, std::vector<int> fieldOfColumn,
                         int fieldCount)
    : fRecords(path, separator), fFieldOfColumn(std::move(fieldOfColumn)), fFieldCount(fieldCount),
      fQuoted(size_t(std::max(fieldCount, 0)), 0) {
    if (fRecords.next()) // the header is never data
        fHeaderFields = int(fRecords.fields().size());
}

bool CsvDataRows::next(std::vector<std::string_view>& values) {
    while (fRecords.next()) {
        if (IsBlankLine(fRecords.text()))
            continue;
        const std::vector<std::string_view>& fields = fRecords.fields();
        values.assign(size_t(fFieldCount), std::string_view());
        const size_t used = std::min(fields.size(), fFieldOfColumn.size());
        // A field past fFieldCount (more ticks than the table has fields) has no
        // place in the row and is left out.
        for (size_t i = 0; i < used; ++i)
            if (const int field = fFieldOfColumn[i]; field >= 0 && field < fFieldCount)
                // Part by part, as the split has just written them: a view read back
                // whole, wider than its parts were written, stalls until they are done.
                values[size_t(field)] = std::string_view(fields[i].data(), fields[i].size());
        noteQuoted(used);
        // Trailing separators add empty fields, which lose nothing.
        if (fields.size() > size_t(fHeaderFields) &&
            std::any_of(fields.begin() + fHeaderFields, fields.end(),
                        [](std::string_view field) { return !field.empty(); })) {
            if (fLongLines++ == 0)
                fFirstLongLine = fRecords.lineNumber();
        }
        return true;
    }
    return false;
}

void CsvDataRows::noteQuoted(size_t used) {
    for (const int field : fQuotedSet)
        fQuoted[size_t(field)] = 0;
    fQuotedSet.clear();
    for (const size_t i : fRecords.quotedFields()) {
        if (i >= used)
            break;
        if (const int field = fFieldOfColumn[i]; field >= 0 && field < fFieldCount) {
            fQuoted[size_t(field)] = 1;
            fQuotedSet.push_back(field);
        }
    }
}

void CsvDataRows::addWarnings(DataWarnings& warnings) const {
    warnings.longLines = fLongLines;
    warnings.firstLongLine = fFirstLongLine;
    warnings.headerFields = fHeaderFields;
}

std::vector<int> FieldsOfTickedColumns(const QList<bool>& ticks) {
    std::vector<int> fieldOfColumn;
    fieldOfColumn.reserve(size_t(ticks.size()));
    int next = 0;
    for (const bool ticked : ticks)
        fieldOfColumn.push_back(ticked ? next++ : -1);
    return fieldOfColumn;
}

std::vector<int> FieldsOfSheetColumns(const std::vector<int>& sheetColumns, int headerFields) {
    std::vector<int> fieldOfColumn(size_t(std::max(headerFields, 0)), -1);
    for (size_t field = 0; field < sheetColumns.size(); ++field)
        if (const int column = sheetColumns[field]; column >= 0 && column < headerFields)
            fieldOfColumn[size_t(column)] = int(field);
    return fieldOfColumn;
}

DataRowsScan ScanDataRows(const QString& path, char32_t separator,
                          const std::vector<int>& fieldOfColumn, int fieldCount,
                          const std::function<void()>& checkCancel, qint64 rowLimit) {
    DataRowsScan scan;
    CsvDataRows rows(path, separator, fieldOfColumn, fieldCount);
    // The decimal marks are counted on a second thread while this one reads on.
    MarkCountingThread counting(size_t(std::max(fieldCount, 0)));
    std::vector<std::string_view> values;
    while (true) {
        if (scan.rows == rowLimit) {
            scan.wholeFile = !rows.next(values);
            break;
        }
        if (!rows.next(values))
            break;
        counting.add(values, rows.quoted());
        if (++scan.rows % kRowsPerCancelCheck == 0 && checkCancel)
            checkCancel();
    }
    scan.evidence.votes = counting.finish();
    scan.evidence.dates = counting.dateVotes();
    rows.addWarnings(scan.warnings);
    return scan;
}

DecimalMarkVotes ScanOtherColumns(const QString& path, char32_t separator,
                                  const std::vector<int>& fieldOfColumn,
                                  const std::function<void()>& checkCancel) {
    CsvRecords records(path, separator);
    if (!records.next())
        return DecimalMarkVotes(0);
    std::vector<size_t> others;
    for (size_t i = 0; i < records.fields().size(); ++i)
        if (i >= fieldOfColumn.size() || fieldOfColumn[i] < 0)
            others.push_back(i);
    DecimalMarkVotes votes(others.size());
    if (others.empty())
        return votes;
    // Blank lines need no skipping here: blanks are evidence of nothing.
    qint64 rows = 0;
    while (records.next()) {
        const std::vector<std::string_view>& fields = records.fields();
        for (size_t k = 0; k < others.size() && others[k] < fields.size(); ++k)
            votes.note(k, fields[others[k]]);
        if (++rows % kRowsPerCancelCheck == 0 && checkCancel)
            checkCancel();
    }
    return votes;
}

} // namespace tabulix
