// Our workbook writer beside the general-purpose library it replaced, on a table
// of sheets: both workbooks must read back alike, and LibreOffice must turn both
// into the same CSV.
#include "support/LibreOffice.h"
#include "support/XlsxReader.h"
#include "xlsx/ColumnLetters.h"
#include "xlsx/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

using namespace tabulix;
using tabulix::test::ReadXlsx;
using tabulix::test::XlsxContent;
using tabulix::xlsx::XlsxSheet;
using tabulix::xlsx::XlsxWorkbook;

namespace {

// One cell of a case sheet, given alike to both writers. Row and column count from zero: row 0 is
// the header, LibraryFormula writes row + 1 into formulas, and column + 1 goes to ColumnLetters
// when reading back.
struct TestCell {
    enum Kind { Text, Number, NumberFormula, TextFormula } kind;
    int row;
    int column;
    std::string text; // Text: the value; formulas: the formula, "{r}" for the row's number
    double number = 0;
    std::string result; // TextFormula
    int format = 0;     // 0, or 1 + an index into TestSheet::formats
    // Only WriteOurs uses this, and only when it is greater than row. The reference writer ignores
    // it and writes every formula whole in its own row.
    int sharedTo = -1;  // formulas: the last row of the run shared down from here, if any
};

// A formula cell that starts a run of the same formula down its column, to lastRow.
TestCell SharedDown(TestCell first, int lastRow) {
    first.sharedTo = lastRow;
    return first;
}

// The braces fill the fields in declaration order: kind, row, column, text, number, result,
// format. sharedTo keeps its -1, so no run starts here.
TestCell Text(int row, int column, std::string text, int format = 0) {
    return {TestCell::Text, row, column, std::move(text), 0, {}, format};
}
TestCell Number(int row, int column, double value) {
    return {TestCell::Number, row, column, {}, value, {}, 0};
}
// The type of the result picks the kind. A double makes a NumberFormula with that number stored as
// its result. A string makes a TextFormula whose stored result is that text.
TestCell Formula(int row, int column, std::string formula, double result) {
    return {TestCell::NumberFormula, row, column, std::move(formula), result, {}, 0};
}
TestCell Formula(int row, int column, std::string formula, std::string result) {
    return {TestCell::TextFormula, row, column, std::move(formula), 0, std::move(result), 0};
}

// A case sheet: the cells in the order they are written, widths as (zero-based column, width)
// pairs, and the number of rows frozen at the top. columns goes to our XlsxWorkbook as its column
// count.
struct TestSheet {
    TestSheet(std::string name, int columns,
              std::vector<std::pair<std::uint32_t, std::uint32_t>> formats = {})
        : name(std::move(name)), columns(columns), formats(std::move(formats)) {}
    std::string name;
    int columns = 1;
    // Entry i here is the format that a cell with format i + 1 uses.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> formats; // fill, font as 0xRRGGBB
    std::vector<TestCell> cells;
    std::vector<std::pair<int, double>> widths;
    int frozenRows = 0;
};

// The form the library was given by the wrapper we had: our escapes done, but the
// XML entities left to the library.
std::string LibraryText(const std::string& text) {
    // Our escaping is run first, and then only the three entities &amp;, &lt; and &gt; are undone,
    // so that the library can escape them again. For example "a&b" is stored as "a&amp;b" and
    // handed over as "a&b". Any other escape that AppendStoredText made is kept.
    std::string stored;
    XlsxSheet::AppendStoredText(text, stored, 0, 0);
    std::string plain;
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string_view rest = std::string_view(stored).substr(i);
        if (rest.starts_with("&amp;")) {
            plain += '&';
            // The loop's own ++i adds one more, so five characters are passed in all, the whole of
            // "&amp;". The 3 below does the same for the four-character entities.
            i += 4;
        } else if (rest.starts_with("&lt;")) {
            plain += '<';
            i += 3;
        } else if (rest.starts_with("&gt;")) {
            plain += '>';
            i += 3;
        } else {
            plain += stored[i];
        }
    }
    return plain;
}

constexpr std::string_view kRowNumber = "{r}";

// Ours is told the pieces between the row's numbers, as the sums are.
xlsx::RowFormula OurFormula(std::string_view formula) {
    // The pieces always number one more than the placeholders, counting empty ones. "=B{r}+C{r}"
    // gives "=B", "+C" and "". A formula with no placeholder, such as "=B3/0", stays one piece.
    std::vector<std::string> pieces;
    for (size_t at; (at = formula.find(kRowNumber)) != std::string_view::npos;) {
        pieces.emplace_back(formula.substr(0, at));
        formula.remove_prefix(at + kRowNumber.size());
    }
    pieces.emplace_back(formula);
    return xlsx::RowFormula(std::move(pieces));
}

// The library is told the whole formula of its row.
std::string LibraryFormula(std::string formula, int row) {
    // Rows are zero-based here, so a cell in row 1 turns "=B{r}+C{r}" into "=B2+C2".
    for (size_t at; (at = formula.find(kRowNumber)) != std::string::npos;)
        formula.replace(at, kRowNumber.size(), std::to_string(row + 1));
    return formula;
}

// Our writer gets a POSIX descriptor, opened with O_TRUNC, for the file. Then come the cells, the
// widths, the frozen rows and close, in that order. The inner block ends the workbook's life
// before the descriptor is closed.
void WriteOurs(const TestSheet& sheetCase, const QString& path) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // In a void function ASSERT returns at once, so no file is written. The failure is reported
    // here.
    ASSERT_GE(descriptor, 0);
    {
        XlsxWorkbook workbook(descriptor, sheetCase.columns);
        // Slot 0 holds a default-built format, so format 0 picks it and format i + 1 picks the
        // i-th colour format added after it.
        std::vector<xlsx::XlsxFormat> formats(1);
        for (const auto& [fill, font] : sheetCase.formats)
            formats.push_back(workbook.addColorFormat(fill, font));
        XlsxSheet& sheet = workbook.sheet();
        for (const TestCell& cell : sheetCase.cells) {
            // The run is announced before the formula that starts it is written. The rows below it
            // in the run are still written one by one with writeFormula.
            if (cell.sharedTo > cell.row)
                sheet.shareFormulaDown(cell.row, cell.column, cell.sharedTo);
            switch (cell.kind) {
            case TestCell::Text:
                sheet.writeText(cell.row, cell.column, cell.text, formats[size_t(cell.format)]);
                break;
            case TestCell::Number:
                sheet.writeNumber(cell.row, cell.column, cell.number);
                break;
            case TestCell::NumberFormula:
                sheet.writeFormula(cell.row, cell.column, OurFormula(cell.text), cell.number);
                break;
            case TestCell::TextFormula:
                sheet.writeFormula(cell.row, cell.column, OurFormula(cell.text), cell.result);
                break;
            }
        }
        for (const auto& [column, width] : sheetCase.widths)
            sheet.setColumnWidth(column, width);
        if (sheetCase.frozenRows)
            sheet.freezeRows(sheetCase.frozenRows);
        workbook.close();
    }
    ::close(descriptor);
}

// libxlsxwriter in constant_memory mode writes each row out as it goes, so every case must list
// its cells row by row. Sheets() keeps them in that order. Its temporary files go into the suite's
// folder. folder is declared at function scope, so the tmpdir pointer into it stays valid until
// workbook_close.
void WriteReference(const TestSheet& sheetCase, const QString& path, const QString& tempFolder) {
    const QByteArray folder = QFile::encodeName(tempFolder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    ASSERT_NE(workbook, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Hoja1");
    std::vector<lxw_format*> formats(1, nullptr);
    for (const auto& [fill, font] : sheetCase.formats) {
        lxw_format* format = workbook_add_format(workbook);
        format_set_pattern(format, LXW_PATTERN_SOLID);
        // A 0 in a case is given to the library as its own black constant instead of being passed
        // as is.
        format_set_bg_color(format, fill == 0 ? lxw_color_t(LXW_COLOR_BLACK) : fill);
        format_set_font_color(format, font == 0 ? lxw_color_t(LXW_COLOR_BLACK) : font);
        formats.push_back(format);
    }
    for (const TestCell& cell : sheetCase.cells) {
        lxw_error error = LXW_NO_ERROR;
        switch (cell.kind) {
        case TestCell::Text:
            // An empty text with no format is not written at all. With a format it is still
            // written, so the coloured blank header cell in the first case appears.
            if (!cell.text.empty() || cell.format)
                error = worksheet_write_string(sheet, cell.row, lxw_col_t(cell.column),
                                               LibraryText(cell.text).c_str(),
                                               formats[size_t(cell.format)]);
            break;
        case TestCell::Number:
            error = worksheet_write_number(sheet, cell.row, lxw_col_t(cell.column), cell.number,
                                           nullptr);
            break;
        case TestCell::NumberFormula:
            error = worksheet_write_formula_num(sheet, cell.row, lxw_col_t(cell.column),
                                                LibraryFormula(cell.text, cell.row).c_str(),
                                                nullptr, cell.number);
            break;
        case TestCell::TextFormula:
            error = worksheet_write_formula_str(sheet, cell.row, lxw_col_t(cell.column),
                                                LibraryFormula(cell.text, cell.row).c_str(),
                                                nullptr, cell.result.c_str());
            break;
        }
        // The loop stops at the first cell the library refuses and shows the library's message.
        ASSERT_EQ(error, LXW_NO_ERROR) << lxw_strerror(error);
    }
    for (const auto& [column, width] : sheetCase.widths)
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    if (sheetCase.frozenRows)
        worksheet_freeze_panes(sheet, lxw_row_t(sheetCase.frozenRows), 0);
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

std::string Repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The case sheets are built afresh on every call, with the same names, cells and order each time.
// SetUpTestSuite and both tests depend on this to find the same files again.
std::vector<TestSheet> Sheets() {
    std::vector<TestSheet> sheets;
    const std::pair<std::uint32_t, std::uint32_t> dataHeader{0x4F81BD, 0xFFFFFF};
    const std::pair<std::uint32_t, std::uint32_t> sumHeader{0x9BBB59, 0xFFFFFF};
    const std::pair<std::uint32_t, std::uint32_t> blackOnWhite{0xFFFFFF, 0x000000};

    // Three colour formats: data header, sum header, and black on white (a 0 font colour). The
    // cells cover every kind, a row left out and a row with gaps.
    TestSheet kinds{"every cell kind", 6, {dataHeader, sumHeader, blackOnWhite}};
    kinds.cells = {
        Text(0, 0, "Nombre", 1),
        Text(0, 1, "Copias", 1),
        Text(0, 2, "", 1), // a blank header cell keeps its colours
        Text(0, 3, "Total", 2),
        Text(0, 4, "Negro", 3),
        Text(1, 0, "Ana"),
        Number(1, 1, 12),
        Number(1, 2, -3.5),
        Formula(1, 3, "=B{r}+C{r}", 8.5),
        Number(1, 5, 123456789012345),
        Text(2, 0, "Luis"),
        Number(2, 1, 0.1),
        Number(2, 2, 1e-7),
        Formula(2, 3, "B{r}+C{r}", 0.1000001),
        Number(2, 4, 1e300),
        Formula(2, 5, "=B3/0", std::string("#DIV/0!")),
        Number(4, 0, 0), // a row left out between
        // A row that starts past column A and has a gap: the cells after either need
        // their reference, those that follow their neighbour are written without one.
        Text(5, 2, "desde C"),
        Number(5, 3, 4),
        Number(5, 5, 6),
    };
    // The widths include the extremes 0.5 and 255.
    kinds.widths = {{0, 0.5}, {1, 8.1}, {3, 255}, {5, 17.7}};
    kinds.frozenRows = 1;
    sheets.push_back(kinds);

    TestSheet accents{"accents", 3};
    accents.cells = {Text(0, 0, "Año"),   Text(0, 1, "Región €"), Text(0, 2, "Nº copias"),
                     Text(1, 0, "Ñandú"), Text(1, 1, "日本語"),   Text(1, 2, "😀 ok")};
    accents.widths = {{0, 5.4}, {1, 10.3}, {2, 11.4}};
    sheets.push_back(accents);

    // The texts are laid four to a row, at index / 4 and index % 4. The 14 texts fill rows 0 to 2
    // and columns 0 and 1 of row 3, and the text with a NUL inside goes in row 4.
    TestSheet controls{"control characters", 4};
    const char* texts[] = {"a\x01"
                           "b",
                           "línea\r\nnueva",
                           "\tsangría",
                           "fin \n",
                           "  ",
                           " borde ",
                           "x\x1f\x7f",
                           "&<>\"'",
                           "_x0041_",
                           "_x00ff\x01"
                           "a",
                           "_X12AB",
                           "a\xEF\xBF\xBE\xEF\xBF\xBF"
                           "b",
                           "]]>",
                           "_x"};
    int index = 0;
    for (const char* text : texts) {
        controls.cells.push_back(Text(index / 4, index % 4, text));
        ++index;
    }
    // The length 10 is given so that the bytes after the NUL are kept. Built from the char pointer
    // alone, the string would stop at "nul".
    controls.cells.push_back(Text(4, 0, std::string("nul\0dentro", 10)));
    sheets.push_back(controls);

    // Texts at the cell limit and past it. These are 40000 ASCII characters, 33000 two-byte
    // characters, 20000 characters that take two UTF-16 units each, ampersands that grow when
    // escaped, and _x0041_ sequences. The read-back test only asks that each stored text is a
    // beginning of the given one.
    TestSheet longest{"longest cell", 2};
    longest.cells = {
        Text(0, 0, std::string(32767, 'a')), Text(0, 1, std::string(40000, 'b')),
        Text(1, 0, Repeated("ñ", 33000)),    Text(1, 1, Repeated("\xF0\x9F\x98\x80", 20000)),
        Text(2, 0, Repeated("&", 32767)),    Text(2, 1, Repeated("_x0041_", 5000))};
    longest.widths = {{0, 255}, {1, 255}};
    sheets.push_back(longest);

    // 16384 columns. For column 0 the label "C1" gets width 1.1 * 2 + 1.5 = 3.7.
    TestSheet wide{"16384 columns", 16384, {dataHeader}};
    for (int column = 0; column < 16384; ++column) {
        wide.cells.push_back(Text(0, column, "C" + std::to_string(column + 1), 1));
        wide.widths.emplace_back(column, 1.1 * double(std::to_string(column + 1).size() + 1) + 1.5);
    }
    for (int column = 0; column < 16384; ++column)
        wide.cells.push_back(Number(1, column, double(column)));
    wide.cells.push_back(Formula(2, 16383, "=XFC{r}+A2", 16382));
    wide.frozenRows = 1;
    sheets.push_back(wide);

    // The only case with no cells. The CSV test lets its output be empty.
    sheets.emplace_back("empty sheet", 3);

    // Stored results are taken as given and not computed here. Row 3 joins text holding &, < and >
    // with a quoted "<x>", so escaping inside formulas and inside results is compared.
    TestSheet textTerms{"formulas with text terms", 3, {sumHeader}};
    textTerms.cells = {Text(0, 0, "A"),
                       Text(0, 1, "B"),
                       Text(0, 2, "A+B", 1),
                       Text(1, 0, "texto"),
                       Number(1, 1, 2),
                       Formula(1, 2, "=A{r}+B{r}", std::string("#VALUE!")),
                       Text(2, 0, "007"),
                       Number(2, 1, 1),
                       Formula(2, 2, "=A3+B3", 8),
                       Text(3, 0, "a&b<c>"),
                       Formula(3, 2, "=A{r}&\"<x>\"", std::string("a&b<c><x>"))};
    textTerms.frozenRows = 1;
    sheets.push_back(textTerms);

    // Runs of formulas kept as shared ones by ours, written whole by the library: a run
    // of rows 2 to 5, a row of its own, a run of text results; an absolute reference
    // stays put down a run.
    TestSheet shared{"formulas shared down a column", 4};
    // Columns C and D hold formulas. In C, zero-based rows 1 to 4 share one run, row 5 stands
    // alone, and rows 6 and 7 share a run of text results. In D, one run covers rows 1 to 7, and
    // its $A$2 must stay the same in every row.
    shared.cells = {Text(0, 0, "A"), Text(0, 1, "B"), Text(0, 2, "C"), Text(0, 3, "D")};
    for (int row = 1; row <= 7; ++row) {
        shared.cells.push_back(Number(row, 0, row));
        shared.cells.push_back(Number(row, 1, 2 * row));
        TestCell sum =
            row >= 6 ? Formula(row, 2, "A{r}&B{r}", std::to_string(row) + std::to_string(2 * row))
                     : Formula(row, 2, "A{r}+B{r}", 3 * row);
        // sharedTo is the zero-based last row of the run, so 4 here means sheet row 5.
        if (row == 1)
            sum = SharedDown(sum, 4);
        else if (row == 6)
            sum = SharedDown(sum, 7);
        shared.cells.push_back(sum);
        TestCell product = Formula(row, 3, "$A$2*B{r}", 2 * row);
        shared.cells.push_back(row == 1 ? SharedDown(product, 7) : product);
    }
    sheets.push_back(shared);
    return sheets;
}

// Spaces become hyphens and the writer's tag goes first, so "every cell kind" from ours becomes
// "ours-every-cell-kind". The same stem names the .xlsx file and the .csv file LibreOffice makes
// from it.
QString FileName(const TestSheet& sheetCase, const char* writer) {
    QString name = QString::fromStdString(sheetCase.name);
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QString::fromLatin1(writer) + QLatin1Char('-') + name;
}

// The counts must match and each of our cells must be found in the reference, so both sheets hold
// the same set of references.
void ExpectSameContent(const XlsxContent& ours, const XlsxContent& reference) {
    EXPECT_EQ(ours.sheetName, reference.sheetName);
    EXPECT_EQ(ours.dimension, reference.dimension);
    EXPECT_EQ(ours.frozenRows, reference.frozenRows);
    EXPECT_EQ(ours.columnWidths, reference.columnWidths);
    ASSERT_EQ(ours.cells.size(), reference.cells.size());
    for (const auto& [where, cell] : ours.cells) {
        SCOPED_TRACE(where.toStdString());
        const test::XlsxCell* expected = reference.cell(where);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(cell.type, expected->type);
        EXPECT_EQ(cell.formula, expected->formula);
        if (cell.type == QLatin1String("n") && !cell.value.isEmpty()) {
            // The library wrote 16 significant digits; we write the shortest exact form.
            const double value = cell.value.toDouble();
            const double expectedValue = expected->value.toDouble();
            // The tolerance is relative, for example about 1e-16 for 0.1000001. An expected 0 must
            // therefore match exactly.
            EXPECT_NEAR(value, expectedValue, std::abs(expectedValue) * 1e-15)
                << cell.value.toStdString() << " against " << expected->value.toStdString();
        } else {
            EXPECT_EQ(cell.value, expected->value);
        }
        EXPECT_EQ(ours.styleOf(cell).fillColor, reference.styleOf(*expected).fillColor);
        EXPECT_EQ(ours.styleOf(cell).fontColor, reference.styleOf(*expected).fontColor);
    }
}

class WriterParityTest : public ::testing::Test {
protected:
    // Every workbook is written once for the whole suite, both writers per case, into one
    // temporary folder that both tests read. Deleting the QTemporaryDir in TearDownTestSuite
    // removes the folder and everything in it.
    static void SetUpTestSuite() {
        fFolder = new QTemporaryDir;
        for (const TestSheet& sheetCase : Sheets()) {
            WriteOurs(sheetCase, Path(sheetCase, "ours"));
            WriteReference(sheetCase, Path(sheetCase, "ref"), fFolder->path());
        }
    }
    static void TearDownTestSuite() {
        delete fFolder;
        fFolder = nullptr;
    }
    static QString Path(const TestSheet& sheetCase, const char* writer) {
        return fFolder->filePath(FileName(sheetCase, writer) + QStringLiteral(".xlsx"));
    }
    static QTemporaryDir* fFolder;
};

QTemporaryDir* WriterParityTest::fFolder = nullptr;

// Each case is read back from both files and compared. Then each of our non-empty texts is checked
// against the text given.
TEST_F(WriterParityTest, BothWritersReadBackAlike) {
    for (const TestSheet& sheetCase : Sheets()) {
        SCOPED_TRACE(sheetCase.name);
        const XlsxContent ours = ReadXlsx(Path(sheetCase, "ours"));
        ExpectSameContent(ours, ReadXlsx(Path(sheetCase, "ref")));
        // And the texts are the ones given, or their beginning where cut.
        for (const TestCell& cell : sheetCase.cells) {
            // Empty texts are skipped because the reference does not write them when they carry no
            // format.
            if (cell.kind != TestCell::Text || cell.text.empty())
                continue;
            const std::string letters = tabulix::xlsx::ColumnLetters(cell.column + 1);
            const test::XlsxCell* read =
                ours.cell(QString::fromStdString(letters + std::to_string(cell.row + 1)));
            ASSERT_NE(read, nullptr);
            const QString given = QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
            // startsWith accepts both an untouched text and one cut at the cell limit.
            EXPECT_TRUE(given.startsWith(read->value)) << letters << cell.row + 1;
        }
    }
}

TEST_F(WriterParityTest, LibreOfficeConvertsBothToTheSameCsv) {
    // Without a LibreOffice program the test is skipped, not failed.
    if (test::LibreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString csvFolder = fFolder->filePath(QStringLiteral("csv"));
    QStringList workbooks;
    const std::vector<TestSheet> sheets = Sheets();
    for (const TestSheet& sheetCase : sheets)
        workbooks << Path(sheetCase, "ours") << Path(sheetCase, "ref");
    // Every workbook goes to LibreOffice in one call, with a profile folder inside the suite's
    // folder.
    ASSERT_TRUE(test::ConvertWithLibreOffice(workbooks, csvFolder,
                                             fFolder->filePath(QStringLiteral("profile")),
                                             QStringLiteral("44,34,76,1")))
        << "LibreOffice did not finish";
    for (const TestSheet& sheetCase : sheets) {
        SCOPED_TRACE(sheetCase.name);
        QFile ours(QDir(csvFolder).filePath(FileName(sheetCase, "ours") + QStringLiteral(".csv")));
        QFile reference(
            QDir(csvFolder).filePath(FileName(sheetCase, "ref") + QStringLiteral(".csv")));
        ASSERT_TRUE(ours.open(QIODevice::ReadOnly)) << "LibreOffice could not open ours";
        ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
        const QByteArray oursCsv = ours.readAll();
        EXPECT_EQ(oursCsv, reference.readAll());
        // Requiring output from every other case keeps two failed, empty conversions from passing
        // as equal.
        if (sheetCase.name != "empty sheet") {
            EXPECT_FALSE(oursCsv.isEmpty());
        }
    }
}

} // namespace
