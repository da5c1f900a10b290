#include "engine/WorkbookWriter.h"

#include "engine/CellValue.h"
#include "engine/DateWarnings.h"
#include "engine/RangeStyles.h"
#include "engine/SheetLimits.h"
#include "engine/SheetWriterThread.h"
#include "platform/Error.h"
#include "platform/PendingFile.h"
#include "xlsx/ColumnLetters.h"
#include "xlsx/XlsxWriter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tabulix {

namespace {

constexpr int kDataHeaderStyle = 0;
constexpr int kSumHeaderStyle = 6;
// How often progress is reported: by cells rather than rows, so that wide sheets
// report as often as narrow ones.
constexpr qint64 kCellsPerProgress = 65536;
constexpr std::string_view kValueError = "#VALUE!";
constexpr std::string_view kNumberError = "#NUM!";

// The formula of one sum for any row, =B2+D2 in row 2: the sheet puts the row's
// number between its pieces ("=B", "+D", "").
xlsx::RowFormula SumFormula(const std::vector<int>& terms) {
    std::vector<std::string> pieces;
    for (size_t i = 0; i < terms.size(); ++i) {
        std::string piece(i == 0 ? "=" : "+");
        piece += xlsx::ColumnLetters(terms[i] + 1);
        pieces.push_back(std::move(piece));
    }
    if (!pieces.empty())
        pieces.emplace_back();
    return xlsx::RowFormula(std::move(pieces));
}

// The widths Excel's auto-fit would give: the longest text of each column, header
// included, as it displays. Counted in code points, the unit of Excel's widths.
class ColumnWidths {
public:
    explicit ColumnWidths(int columns) : fChars(size_t(columns), 0) {}

    void noteText(int column, std::string_view utf8) {
        int& widest = fChars[size_t(column)];
        // A text has at most as many code points as bytes: most need no counting.
        if (widest >= kCharsForMaxWidth || utf8.size() <= size_t(widest))
            return;
        widest = std::max(widest, CodePoints(utf8));
    }
    // The sheet's numbers without a format, as General displays them.
    void notePlainNumbers(const xlsx::XlsxSheet& sheet) {
        for (size_t column = 0; column < fChars.size(); ++column)
            fChars[column] = std::max(
                fChars[column], std::min(sheet.widestPlainNumber(int(column)), kGeneralMaxChars));
    }
    void apply(xlsx::XlsxSheet& sheet) const {
        for (size_t column = 0; column < fChars.size(); ++column) {
            // An empty column keeps Excel's default width, as auto-fit leaves it.
            if (fChars[column] > 0)
                sheet.setColumnWidth(int(column), Width(fChars[column]));
        }
    }

private:
    // Excel's widest column, and the characters that reach it.
    static constexpr double kMaxWidth = 255;
    static constexpr double kCharWidth = 1.1;
    static constexpr double kPadding = 1.5;
    static constexpr int kCharsForMaxWidth = int((kMaxWidth - kPadding) / kCharWidth) + 1;
    // The General format shows at most 11 characters of a number (1.23457E+14).
    static constexpr int kGeneralMaxChars = 11;

    static double Width(int chars) { return std::min(kMaxWidth, chars * kCharWidth + kPadding); }
    static int CodePoints(std::string_view utf8) {
        return int(std::count_if(utf8.begin(), utf8.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }

    std::vector<int> fChars;
};

void CheckColumns(int dataColumns, const std::vector<SumColumn>& sums) {
    const qint64 columns = qint64(dataColumns) + qint64(sums.size());
    if (columns == 0)
        throw Error(QStringLiteral("No hay ninguna columna que pasar a Excel."));
    CheckSheetColumnCount(columns);
    for (const SumColumn& sum : sums)
        for (int term : sum.terms)
            if (term < 0 || term >= dataColumns)
                throw Error(QStringLiteral("El sumatorio «%1» se refiere a una columna que no "
                                           "está en la hoja.")
                                .arg(sum.name));
}

// Fills the sheet row by row: the header directly, the data rows as cells typed
// and prepared into batches that the writer thread writes into the sheet.
class SheetFiller {
public:
    SheetFiller(xlsx::XlsxWorkbook& workbook, int dataColumns, const std::vector<SumColumn>& sums,
                std::vector<DecimalMark> marks, DateColumns dates)
        : fWorkbook(workbook), fSheet(workbook.sheet()), fDataColumns(dataColumns), fSums(sums),
          fWidths(dataColumns + int(sums.size())), fTerms(size_t(dataColumns)),
          fMarks(std::move(marks)), fDates(std::move(dates)) {
        fMarks.resize(size_t(dataColumns), DecimalMark::dmPoint);
        fDates.resize(size_t(dataColumns));
        fFormulas.reserve(sums.size());
        for (const SumColumn& sum : sums)
            fFormulas.push_back(SumFormula(sum.terms));
    }

    void writeHeader(const QStringList& captions) {
        const int sumCount = int(fSums.size());
        HeaderFormats formats(fWorkbook, fDataColumns + sumCount);
        SetRangeStyle(formats, {0, fDataColumns - 1}, kDataHeaderStyle);
        SetRangeStyle(formats, {fDataColumns, fDataColumns + sumCount - 1}, kSumHeaderStyle);
        for (int column = 0; column < fDataColumns; ++column)
            writeText(0, column, captions[column].toStdString(), formats.at(column));
        for (int i = 0; i < sumCount; ++i)
            writeText(0, fDataColumns + i, fSums[size_t(i)].name.toStdString(),
                      formats.at(fDataColumns + i));
        // After the header's: formats are numbered in the order cells first use them.
        addDateFormats();
    }

    void addRow(int row, const std::vector<std::string_view>& cells, CellBatch& batch) {
        for (int column = 0; column < fDataColumns; ++column) {
            const std::string_view value = cells[size_t(column)];
            if (addDate(row, column, value, batch))
                continue;
            const CellValue typed = ClassifyCellValue(value, fMarks[size_t(column)]);
            // Field by field: a copy of the whole value would read it back in wider loads
            // than it was written in, which stalls until the writes are done.
            fTerms[size_t(column)] = {typed.kind, typed.decimals, typed.number};
            if (typed.kind == CellKind::ckNumber) {
                if (typed.decimals >= 0)
                    batch.addNumber(
                        row, column,
                        xlsx::DecimalNumber{typed.digits, typed.decimals, typed.number < 0});
                else
                    batch.addNumber(row, column, typed.number);
            } else if (typed.kind == CellKind::ckText) {
                if (batch.addText(row, column, value))
                    ++fCutCells;
                fWidths.noteText(column, value);
            }
        }
        if (!fFormulas.empty())
            addSums(row, batch);
    }

    // After the sheet's last cell is written.
    void finish() {
        fWidths.notePlainNumbers(fSheet);
        fWidths.apply(fSheet);
        fSheet.freezeRows(1);
    }

    qint64 cutCells() const { return fCutCells; }

private:
    // One cell format per date format in use, shared by the columns that show it.
    void addDateFormats() {
        fDateFormats.resize(fDates.size());
        for (size_t column = 0; column < fDates.size(); ++column) {
            if (!fDates[column])
                continue;
            const std::string_view code = DateNumberFormat(*fDates[column]);
            const auto same = std::find_if(fDates.begin(), fDates.begin() + column, [&](auto& d) {
                return d && DateNumberFormat(*d) == code;
            });
            fDateFormats[column] = same == fDates.begin() + column
                                       ? fWorkbook.addNumberFormat(code)
                                       : fDateFormats[size_t(same - fDates.begin())];
        }
    }

    // A value of a date column as its serial number with the column's date format;
    // false for an empty value and outside date columns.
    bool addDate(int row, int column, std::string_view value, CellBatch& batch) {
        const std::optional<DateColumn>& date = fDates[size_t(column)];
        if (!date)
            return false;
        const std::optional<double> serial = DateSerial(value, *date);
        if (!serial)
            return false;
        const xlsx::XlsxFormat format = fDateFormats[size_t(column)];
        // A date alone is a whole number of days; a time adds a fraction.
        if (date->hasTime) {
            fTerms[size_t(column)] = {CellKind::ckNumber, -1, *serial};
            batch.addNumber(row, column, *serial, format);
        } else {
            const auto days = std::uint64_t(*serial);
            fTerms[size_t(column)] = {CellKind::ckNumber, 0, *serial};
            batch.addNumber(row, column, xlsx::DecimalNumber{days, 0, false}, format);
        }
        // Shown in the format's own width whatever the value's text.
        fWidths.noteText(column, DateNumberFormat(*date));
        return true;
    }

    void writeText(int row, int column, std::string_view utf8, xlsx::XlsxFormat format = {}) {
        if (fSheet.writeText(row, column, utf8, format))
            ++fCutCells;
        fWidths.noteText(column, utf8);
    }

    void addSums(int row, CellBatch& batch) {
        for (size_t i = 0; i < fFormulas.size(); ++i) {
            const xlsx::RowFormula& formula = fFormulas[i];
            if (formula.empty())
                continue;
            const int column = fDataColumns + int(i);
            const double result = sumOf(fSums[i].terms);
            if (!std::isfinite(result)) {
                // Excel's answers: text in a term, or a total past the largest number.
                const std::string_view error = std::isnan(result) ? kValueError : kNumberError;
                batch.addFormula(row, column, formula, error);
                fWidths.noteText(column, error);
            } else {
                batch.addFormula(row, column, formula, result, sumDecimals(fSums[i].terms));
            }
        }
    }

    // What Excel computes for the sum in the current row: empty cells count 0, a
    // text that is no number makes the result #VALUE! (NaN here), and a total too
    // large for a number #NUM! (infinite here).
    double sumOf(const std::vector<int>& terms) const {
        double total = 0;
        for (int term : terms) {
            const SumTerm& value = fTerms[size_t(term)];
            if (value.kind != CellKind::ckEmpty)
                total += value.number;
        }
        return total + 0.0;
    }

    // The most decimals a sum's terms have, which its exact total has at most; -1 when
    // a term's are not known.
    int sumDecimals(const std::vector<int>& terms) const {
        int decimals = 0;
        for (int term : terms) {
            const SumTerm& value = fTerms[size_t(term)];
            if (value.kind == CellKind::ckEmpty)
                continue;
            if (value.decimals < 0)
                return -1;
            decimals = std::max(decimals, int(value.decimals));
        }
        return decimals;
    }

    xlsx::XlsxWorkbook& fWorkbook;
    xlsx::XlsxSheet& fSheet;
    const int fDataColumns;
    const std::vector<SumColumn>& fSums;
    std::vector<xlsx::RowFormula> fFormulas; // the batches point into it
    ColumnWidths fWidths;
    // What the sums need of the current row's data cells, typed as ClassifyCellValue does.
    struct SumTerm {
        CellKind kind = CellKind::ckEmpty;
        std::int8_t decimals = -1;
        double number = 0;
    };
    std::vector<SumTerm> fTerms;
    std::vector<DecimalMark> fMarks; // one per data column
    DateColumns fDates;              // one per data column
    std::vector<xlsx::XlsxFormat> fDateFormats;
    qint64 fCutCells = 0;
};

} // namespace

WorkbookReport WriteWorkbook(const QString& outputPath, WorkbookRowSource& source,
                             const std::vector<SumColumn>& sums,
                             const std::function<void(double)>& progress) {
    const QStringList captions = source.captions();
    const int dataColumns = int(captions.size());
    CheckColumns(dataColumns, sums);
    if (const std::optional<qint64> rows = source.rowCount())
        CheckSheetRowCount(*rows);
    const qint64 cellsPerRow = dataColumns + qint64(sums.size());

    platform::PendingFile output(outputPath);
    WorkbookReport report;
    for (const SumColumn& sum : sums)
        if (!sum.unknownColumns.isEmpty() || sum.terms.empty())
            report.warnings.sums.push_back({sum.name, sum.unknownColumns, sum.terms.empty()});
    const DateColumns dates = source.dateColumns();
    report.warnings.dateSums = DateSumNotes(sums, captions, dates);
    {
        xlsx::XlsxWorkbook workbook(output.descriptor(), int(cellsPerRow));
        SheetFiller filler(workbook, dataColumns, sums, source.decimalMarks(), dates);
        filler.writeHeader(captions);
        // Declared after the workbook: on a failure it stops before the workbook goes.
        SheetWriterThread writer(workbook.sheet());

        std::vector<std::string_view> cells;
        qint64 cellsSinceProgress = 0;
        while (source.nextRow(cells)) {
            const qint64 row = report.dataRows + 1;
            CheckSheetRowCount(row);
            cells.resize(size_t(dataColumns));
            filler.addRow(int(row), cells, writer.batch());
            writer.handOverIfFull();
            ++report.dataRows;
            cellsSinceProgress += cellsPerRow;
            if (progress && cellsSinceProgress >= kCellsPerProgress) {
                cellsSinceProgress = 0;
                progress(source.progress());
            }
        }
        writer.finish();
        filler.finish();
        report.cutCells = filler.cutCells();
        report.warnings.cutCells = report.cutCells;
        if (progress)
            progress(source.progress());
        workbook.close();
        // Closing waits for the last pieces of the sheet to be compressed: a cancel
        // asked for meanwhile still keeps the workbook from being put in place.
        if (progress)
            progress(source.progress());
    }
    output.commit();
    return report;
}

} // namespace tabulix
