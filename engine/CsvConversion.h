#pragma once

#include "engine/ConversionSettings.h"
#include "engine/DataWarnings.h"
#include "engine/WorkbookSource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tabulix {

// One conversion of a CSV file into a workbook, as the command-line converter
// asks for it. Anything not given comes from Config.ini as the window would take it.
struct ConversionJob {
    std::optional<QString> csvPath;       // default: "Fichero"/"Ruta"
    std::optional<QString> separatorText; // default: "Fichero"/"Separador"
    // Columns by name (without letter case) or by 1-based position written "#3", in
    // the order they go to the sheet. Default: the ticks of "Columnas", header order.
    std::optional<QStringList> columns;
    bool allColumns = false;
    // "auto", "," or "." (see ParseDecimalMarkText). Default: "Fichero"/"SeparadorDecimal".
    std::optional<QString> decimalText;
    // "auto" or "text" (see ParseDatesAsText). Default: "Fichero"/"Fechas".
    std::optional<QString> datesText;
    // A file, or an existing folder that gets the CSV's name with extension .xlsx.
    // Default: the CSV's path with extension .xlsx.
    std::optional<QString> outputPath;
};

struct ConversionOutcome {
    QString outputPath;
    qint64 dataRows = 0;
    qint64 cutCells = 0;
    DataWarnings warnings; // everything the user should be told, cut cells included
};

// The CSV file's columns and those the job converts.
struct CsvColumnChoice {
    QString csvPath;
    char32_t separator = U',';
    QStringList captions;    // the header, exactly as split
    std::vector<int> chosen; // header positions in sheet order
};

// Reads the header and works out the job's columns. Throws tabulix::Error with a
// Spanish message for a missing or empty file and for a column the header lacks
// (listing the columns it has).
CsvColumnChoice ChooseCsvColumns(const ConversionJob& job, const ConversionSettings& settings);

// A job with everything it needs decided: what the job gives, the rest from
// Config.ini, read once before any work starts.
struct ConversionPlan {
    CsvColumnChoice columns;
    DecimalMarkRule decimalMarks;
    DateRule dates;
    std::vector<SumColumn> sums; // resolved against the sheet's columns
    QString outputPath;
};

// Works out the plan; throws tabulix::Error with a Spanish message when the job
// cannot be done as asked (see ChooseCsvColumns; no column chosen, a setting of
// Config.ini that is not understood, too many columns for a sheet, two columns
// that give one field name, an output that may not be written). Nothing is written.
ConversionPlan PlanConversion(const ConversionJob& job, const ConversionSettings& settings);

// The rows read before the workbook is written: they choose how each column is read.
constexpr qint64 kRowsReadBeforeWriting = 65536;

// Runs the plan; throws tabulix::Error with a Spanish message on any failure, in
// which case no output file is left behind. A file of up to kRowsReadBeforeWriting
// rows is read whole first (its rows counted, each column's decimal mark and dates
// found), then written. A longer file is written as its first rows read its columns
// while the whole file's evidence is gathered, and written again only when that
// evidence reads a column otherwise. The converted columns that tell no decimal mark
// have the others read for it in a pass of their own.
ConversionOutcome RunConversion(const ConversionPlan& plan,
                                const std::function<void(double)>& progress = {});

// The default output for a CSV path: the same folder and name, extension .xlsx.
QString DefaultWorkbookPath(const QString& csvPath);

} // namespace tabulix
