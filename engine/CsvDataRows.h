#pragma once

#include "engine/CsvRecords.h"
#include "engine/DataWarnings.h"
#include "engine/DateValues.h"
#include "engine/DecimalMarks.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace tabulix {

// The data records of a CSV file as rows of the table's fields: the header record
// is skipped, records that are blank (only characters 0 to 32) are skipped, and each
// header position whose column is imported gives the value of its field; a short
// record leaves the remaining fields empty and values past the header are ignored
// (and counted, when any of them holds something).
class CsvDataRows {
public:
    // fieldOfColumn[i] is the field that header position i fills, or -1; a field
    // of fieldCount or more is filled by none.
    CsvDataRows(const QString& path, char32_t separator, std::vector<int> fieldOfColumn,
                int fieldCount);

    // The next row's values, one per field; views valid until the next call.
    bool next(std::vector<std::string_view>& values);
    // One flag per field: whether the current row's value was quoted in the file.
    const std::vector<std::uint8_t>& quoted() const { return fQuoted; }
    // Share of the file read so far, 0 to 1.
    double progress() const { return fRecords.progress(); }

    // The rows so far with values past the header, and the line of the first.
    qint64 longLines() const { return fLongLines; }
    qint64 firstLongLine() const { return fFirstLongLine; }
    int headerFields() const { return fHeaderFields; }
    // The long lines so far as warnings.
    void addWarnings(DataWarnings& warnings) const;

private:
    // Sets the flags of the fields whose values, among the record's first used, were quoted.
    void noteQuoted(size_t used);

    CsvRecords fRecords;
    std::vector<int> fFieldOfColumn;
    int fFieldCount;
    std::vector<std::uint8_t> fQuoted;
    std::vector<int> fQuotedSet; // the fields whose flag is set, to clear only those
    int fHeaderFields = 0;
    qint64 fLongLines = 0;
    qint64 fFirstLongLine = 0;
};

// The field each header position fills when the ticked columns are imported in
// header order: ticked position i fills the next field, unticked ones fill none.
std::vector<int> FieldsOfTickedColumns(const QList<bool>& ticks);
// The field each header position fills when the sheet's columns are the header
// positions sheetColumns, in that order (a position may appear once).
std::vector<int> FieldsOfSheetColumns(const std::vector<int>& sheetColumns, int headerFields);

// The decimal-mark and date evidence of each field, over the rows noted.
struct RowEvidence {
    explicit RowEvidence(size_t fields) : votes(fields), dates(fields) {}
    // A row's values, one per field, and whether each was quoted (see CsvDataRows).
    void note(const std::vector<std::string_view>& values,
              const std::vector<std::uint8_t>& quoted) {
        for (size_t field = 0; field < votes.size(); ++field)
            noteField(field, values[field], quoted[field] != 0);
    }
    // One field's value: the fields' counts are apart, so two threads may each note
    // fields of their own.
    void noteField(size_t field, std::string_view value, bool quoted) {
        votes.note(field, value, quoted);
        dates.note(field, value);
    }
    DecimalMarkVotes votes;
    DateVotes dates;
};

// One pass over the data rows before they are converted: how many there are, the
// decimal-mark and date evidence of each field, and the long lines. With rowLimit,
// the pass stops after that many rows: wholeFile tells whether it read them all.
struct DataRowsScan {
    qint64 rows = 0;
    bool wholeFile = true;
    RowEvidence evidence{0};
    DataWarnings warnings; // the long lines
};
DataRowsScan ScanDataRows(const QString& path, char32_t separator,
                          const std::vector<int>& fieldOfColumn, int fieldCount,
                          const std::function<void()>& checkCancel = {},
                          qint64 rowLimit = std::numeric_limits<qint64>::max());

// The decimal-mark votes of the file's other columns, the header positions that fill
// no field (fieldOfColumn[i] < 0, or past its end), in header order, from a pass of
// their own: asked for only when the converted columns tell no mark
// (DecimalMarkVotes::needsOtherColumns), so most files are read once.
DecimalMarkVotes ScanOtherColumns(const QString& path, char32_t separator,
                                  const std::vector<int>& fieldOfColumn,
                                  const std::function<void()>& checkCancel = {});

} // namespace tabulix
