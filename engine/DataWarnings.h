#pragma once

#include "engine/CellValue.h"
#include "engine/DateValues.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace tabulix {

// A column whose decimal mark may not be the one the file means: nkKeptAsText, some
// of its values stay text because they read as numbers only with the other mark;
// nkFallback, nothing in the file told its mark and its values that either mark
// reads (such as sample) were read with the fallback, the locale's.
struct DecimalMarkNote {
    enum class Kind { nkKeptAsText, nkFallback };
    Kind kind = Kind::nkKeptAsText;
    QString column;
    DecimalMark used = DecimalMark::dmComma;
    qint64 keptAsText = 0;
    bool forced = false; // the mark was forced (Config.ini or --decimal), not found
    QString sample;      // nkFallback: one such value, as in the file
};

// A separator that splits the header and its first rows into one same number of
// columns, more than the chosen one gives the header.
struct SeparatorHint {
    char32_t chosen = U',';
    int chosenColumns = 1; // the header's columns with the chosen separator
    char32_t likely = U';';
    int columns = 0;
};

// A stored sum some of whose column names name no column of the sheet.
struct SumNote {
    QString sum;
    QStringList unknownColumns; // as stored
    bool noTerm = false;        // no column at all: the sum column stays empty
};

// What reading a CSV file or writing its workbook could not do exactly as the file
// means it. Nothing here stops a conversion; each fact is told to the user.
struct DataWarnings {
    std::vector<DecimalMarkNote> decimalMarks;
    // Lines with more fields than the header: the extra fields are not imported.
    qint64 longLines = 0;
    qint64 firstLongLine = 0; // 1-based line number in the file (the header is line 1)
    int headerFields = 0;
    std::optional<SeparatorHint> separator;
    std::vector<SumNote> sums;
    // Cells whose text passed Excel's 32,767 characters and was cut to fit.
    qint64 cutCells = 0;
    std::vector<DateOrderNote> dateOrders; // date columns read in the locale's order
    std::vector<DateSumNote> dateSums;     // sums that add dates

    bool empty() const;
    // Adds the facts of a later step (loading, then writing).
    void add(const DataWarnings& later);
};

// Who reads the warnings: the way out that a text suggests differs.
enum class WarningAudience { waWindow, waConverter };

// The Spanish text of the warnings, one paragraph per fact, separated by line
// breaks; empty when there is nothing to tell. The window shows it in one message,
// the converter prints each line on stderr.
QString DescribeWarnings(const DataWarnings& warnings, WarningAudience audience);

} // namespace tabulix
