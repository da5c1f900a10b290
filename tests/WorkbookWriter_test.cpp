#include "engine/DataTable.h"
#include "engine/DecimalMarks.h"
#include "engine/RowSources.h"
#include "engine/WorkbookWriter.h"
#include "platform/Error.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace tabulix;
using tabulix::test::FolderEntries;
using tabulix::test::ReadXlsx;
using tabulix::test::XlsxContent;

namespace {

// Rows given in the test itself, as the grid or the CSV file would give them.
class ListedRows final : public WorkbookRowSource {
public:
    ListedRows(QStringList captions, std::vector<std::vector<std::string>> rows)
        : fCaptions(std::move(captions)), fRows(std::move(rows)) {}
    QStringList captions() const override { return fCaptions; }
    bool nextRow(std::vector<std::string_view>& cells) override {
        if (fNext >= fRows.size())
            return false;
        const auto& row = fRows[fNext++];
        cells.assign(row.begin(), row.end());
        return true;
    }
    double progress() const override { return fRows.empty() ? 1 : double(fNext) / fRows.size(); }
    // Each column's mark found from its values, as the converter's first pass does.
    std::vector<DecimalMark> decimalMarks() const override {
        DecimalMarkVotes votes(size_t(fCaptions.size()));
        for (const auto& row : fRows)
            for (size_t column = 0; column < row.size() && column < votes.size(); ++column)
                votes.note(column, row[column]);
        return votes.resolve({std::nullopt, DecimalMark::dmPoint}, U';', fCaptions);
    }

private:
    QStringList fCaptions;
    std::vector<std::vector<std::string>> fRows;
    size_t fNext = 0;
};

// The same empty row as often as asked: a sheet of any height at little cost.
// An announced source tells its row count up front, as the grid's table does.
class RepeatedEmptyRows final : public WorkbookRowSource {
public:
    explicit RepeatedEmptyRows(qint64 count, bool announced = false)
        : fCount(count), fAnnounced(announced) {}
    QStringList captions() const override { return {QStringLiteral("A")}; }
    bool nextRow(std::vector<std::string_view>& cells) override {
        cells.assign(1, std::string_view());
        return fRead++ < fCount;
    }
    double progress() const override { return 0; }
    std::optional<qint64> rowCount() const override {
        return fAnnounced ? std::optional<qint64>(fCount) : std::nullopt;
    }
    qint64 rowsRead() const { return fRead; }

private:
    qint64 fCount;
    bool fAnnounced;
    qint64 fRead = 0;
};

class WorkbookWriterTest : public ::testing::Test {
protected:
    QString path() const { return fFolder.filePath(QStringLiteral("libro.xlsx")); }
    XlsxContent write(WorkbookRowSource& rows, const std::vector<SumColumn>& sums = {},
                      WorkbookReport* report = nullptr) {
        const WorkbookReport written = WriteWorkbook(path(), rows, sums);
        if (report)
            *report = written;
        return ReadXlsx(path());
    }
    QString errorOf(WorkbookRowSource& rows, const std::vector<SumColumn>& sums = {}) {
        try {
            WriteWorkbook(path(), rows, sums);
        } catch (const Error& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir fFolder;
};

const test::XlsxCell& CellAt(const XlsxContent& sheet, const char* reference) {
    const test::XlsxCell* cell = sheet.cell(QString::fromLatin1(reference));
    if (!cell)
        throw std::runtime_error(std::string("no cell ") + reference);
    return *cell;
}

TEST_F(WorkbookWriterTest, HeaderRowHoldsCaptionsThenSumNamesInTheirColours) {
    ListedRows rows({QStringLiteral("Nombre"), QStringLiteral("2024")}, {{"Ana", "5"}});
    const XlsxContent sheet =
        write(rows, {{QStringLiteral("Total"), {1}}, {QStringLiteral("Otro"), {}}});

    const struct {
        const char* reference;
        const char* text;
        const char* fill;
    } header[] = {{"A1", "Nombre", "FF4F81BD"},
                  {"B1", "2024", "FF4F81BD"}, // a caption that looks like a number stays text
                  {"C1", "Total", "FF9BBB59"},
                  {"D1", "Otro", "FF9BBB59"}};
    for (const auto& expected : header) {
        SCOPED_TRACE(expected.reference);
        const test::XlsxCell& cell = CellAt(sheet, expected.reference);
        EXPECT_NE(cell.type, QStringLiteral("n"));
        EXPECT_EQ(cell.value, QString::fromUtf8(expected.text));
        EXPECT_EQ(sheet.styleOf(cell).fillColor, QLatin1String(expected.fill));
        EXPECT_EQ(sheet.styleOf(cell).fontColor, QStringLiteral("FFFFFFFF"));
    }
    EXPECT_EQ(sheet.frozenRows, 1);
    // Data cells carry no header style.
    EXPECT_TRUE(sheet.styleOf(CellAt(sheet, "A2")).fillColor.isEmpty());
    // A sum without a usable column has its header and nothing below it.
    EXPECT_EQ(sheet.cell(QStringLiteral("D2")), nullptr);
}

TEST_F(WorkbookWriterTest, ValuesAreTypedAsExcelWouldWithoutLosingData) {
    const struct {
        const char* value;
        const char* type; // "" when no cell is written
        const char* stored;
    } cases[] = {
        {"12", "n", "12"},
        {" 12 ", "n", "12"},
        {"-3.5", "n", "-3.5"}, // the comma as the mark: CellValue_test
        {"+0.25", "n", "0.25"},
        {"0", "n", "0"},
        {"123456789012345", "n", "123456789012345"},
        {"007", "inlineStr", "007"},
        {"00", "inlineStr", "00"},
        {"1234567890123456", "inlineStr", "1234567890123456"},
        {"2310009E13", "inlineStr", "2310009E13"},
        {"1.234,5", "inlineStr", "1.234,5"},
        {"12/03/2024", "inlineStr", "12/03/2024"},
        {"3.", "inlineStr", "3."},
        {"  ", "inlineStr", "  "},
        {"Año ñ €", "inlineStr", "Año ñ €"},
        {"_x0041_", "inlineStr", "_x0041_"},
        {"_x00ff\x01"
         "a",
         "inlineStr",
         "_x00ff\x01"
         "a"}, // the next escape would close it
        {"a\xEF\xBF\xBE\xEF\xBF\xBF"
         "b",
         "inlineStr",
         "a\xEF\xBF\xBE\xEF\xBF\xBF"
         "b"},
        {"", "", ""},
    };
    std::vector<std::vector<std::string>> rows;
    for (const auto& c : cases)
        rows.push_back({c.value});
    ListedRows source({QStringLiteral("Valor")}, rows);
    const XlsxContent sheet = write(source);

    int row = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const test::XlsxCell* cell = sheet.cell(QStringLiteral("A%1").arg(row++));
        if (!*c.type) {
            EXPECT_EQ(cell, nullptr);
            continue;
        }
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->type, QLatin1String(c.type));
        EXPECT_EQ(cell->value, QString::fromUtf8(c.stored));
    }
    // XML allows neither U+FFFE nor U+FFFF as they are.
    EXPECT_FALSE(sheet.sheetXml.contains("\xEF\xBF\xBE"));
    EXPECT_FALSE(sheet.sheetXml.contains("\xEF\xBF\xBF"));
    EXPECT_EQ(sheet.sheetName, QStringLiteral("Hoja1"));
}

TEST_F(WorkbookWriterTest, SumsAreFormulasWithTheirResultsStored) {
    ListedRows rows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                     QStringLiteral("D"), QStringLiteral("E")},
                    {{"x", "1,5", "", "2", ""},
                     {"y", "", "", "", ""},
                     {"z", "texto", "", "4", ""},
                     {"w", "007", "", "1", ""},
                     {"v", std::string(308, '9'), "", std::string(308, '9'), ""}});
    const XlsxContent sheet = write(rows, {{QStringLiteral("B+D"), {1, 3}},
                                           {QStringLiteral("B"), {1}},
                                           {QStringLiteral("Doble"), {3, 3}}});
    const struct {
        const char* reference;
        const char* formula;
        const char* value;
    } cases[] = {
        {"F2", "B2+D2", "3.5"},     {"G2", "B2", "1.5"},
        {"H2", "D2+D2", "4"},       {"F3", "B3+D3", "0"}, // empty cells count 0
        {"F4", "B4+D4", "#VALUE!"},                       // text is no number
        {"F5", "B5+D5", "8"},     // a code kept as text still adds as Excel's "+" does
        {"F6", "B6+D6", "#NUM!"}, // past the largest number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const test::XlsxCell& cell = CellAt(sheet, c.reference);
        EXPECT_EQ(cell.formula, QLatin1String(c.formula));
        EXPECT_EQ(cell.value, QLatin1String(c.value));
    }
}

// A sum goes down the sheet as Excel keeps a formula filled down: written once per run
// of rows, the rows below pointing to it. A run ends where the rows are handed over in
// batches, at a row left empty and at a text result, and each cell still reads as its
// own row's formula (the reader checks that every group covers exactly its cells).
TEST_F(WorkbookWriterTest, SumsDownTheSheetAreSharedAndEachReadsAsItsOwnRow) {
    constexpr int kRows = 12000;
    std::vector<std::vector<std::string>> values;
    for (int i = 0; i < kRows; ++i)
        values.push_back({std::to_string(i), "1"});
    values[100] = {"", ""};
    values[200] = {"texto", "1"};
    ListedRows rows({QStringLiteral("A"), QStringLiteral("B")}, values);
    const XlsxContent sheet = write(rows, {{QStringLiteral("A+B"), {0, 1}}});

    int sums = 0;
    for (int i = 0; i < kRows; ++i) {
        const QString row = QString::number(i + 2);
        const test::XlsxCell* sum = sheet.cell(QStringLiteral("C") + row);
        if (!sum)
            continue;
        ++sums;
        ASSERT_EQ(sum->formula, QStringLiteral("A%1+B%1").arg(row));
        if (i != 100 && i != 200) {
            ASSERT_EQ(sum->value, QString::number(i + 1)) << row.toStdString();
        }
    }
    EXPECT_GE(sums, kRows - 1);
    EXPECT_EQ(CellAt(sheet, "C202").value, QStringLiteral("#VALUE!"));
    const qsizetype groups = sheet.sheetXml.count("<f t=\"shared\" ref=");
    EXPECT_GE(groups, 4);
    EXPECT_LE(groups, 20);
    EXPECT_GE(sheet.sheetXml.count("<f t=\"shared\" si="), kRows - 30);
}

// Rows that follow one another go unnumbered, as readers count them; a row after rows
// left empty (no cell written, so no row either) carries its number, or a reader that
// counts would put it, and every row after it, too high.
TEST_F(WorkbookWriterTest, OnlyARowAfterAGapIsNumbered) {
    ListedRows rows({QStringLiteral("N")}, {{"1"}, {""}, {""}, {"4"}, {"5"}});
    const XlsxContent sheet = write(rows);
    EXPECT_EQ(sheet.sheetXml.count("<row>"), 3);
    EXPECT_EQ(sheet.sheetXml.count("<row "), 1);
    EXPECT_TRUE(sheet.sheetXml.contains("<row r=\"5\"><c r=\"A5\"><v>4</v>"));
    EXPECT_EQ(CellAt(sheet, "A2").value, QStringLiteral("1"));
    EXPECT_EQ(CellAt(sheet, "A6").value, QStringLiteral("5"));
    EXPECT_EQ(sheet.cell(QStringLiteral("A3")), nullptr);
}

TEST_F(WorkbookWriterTest, ColumnsAreFittedToTheirLongestText) {
    ListedRows rows(
        {QStringLiteral("Id"), QStringLiteral("Descripción"), QStringLiteral("Vacía")},
        {{"1", "una descripción bastante más larga que su cabecera", ""}, {"22", "corta", ""}});
    const XlsxContent sheet = write(rows);
    ASSERT_TRUE(sheet.columnWidths.count(1) && sheet.columnWidths.count(2));
    EXPECT_LT(sheet.columnWidths.at(1), sheet.columnWidths.at(2));
    // Wide enough for the 50 characters of the longest text, and never past Excel's 255.
    EXPECT_GT(sheet.columnWidths.at(2), 50);
    EXPECT_LE(sheet.columnWidths.at(2), 255);
    EXPECT_GE(sheet.columnWidths.at(3), 5); // fitted to its header
}

// Numbers and sums' results count as General shows them, at most 11 characters: as wide
// as texts of as many characters.
TEST_F(WorkbookWriterTest, NumberColumnsAreFittedToTheirNumbersAsShown) {
    ListedRows rows({QStringLiteral("N"), QStringLiteral("Largo"), QStringLiteral("B"),
                     QStringLiteral("Nueve"), QStringLiteral("Once")},
                    {{"123456.25", "12345678901234", "1", "nueve car", "once caract"},
                     {"7", "1", "2", "x", "y"}});
    const XlsxContent sheet = write(rows, {{QStringLiteral("T"), {0, 2}}});
    const auto width = [&](int column) {
        return sheet.columnWidths.count(column) ? sheet.columnWidths.at(column) : 0.0;
    };
    EXPECT_EQ(width(1), width(4)); // 123456.25
    EXPECT_EQ(width(2), width(5)); // 14 digits, shown as 1.23457E+13
    EXPECT_LT(width(3), width(1));
    EXPECT_EQ(width(6), width(4)); // the sum 123457.25
}

TEST_F(WorkbookWriterTest, ColumnsPastZZWork) {
    QStringList captions;
    std::vector<std::string> values;
    for (int i = 1; i <= 703; ++i) {
        captions << QStringLiteral("C%1").arg(i);
        values.push_back(std::to_string(i));
    }
    ListedRows rows(captions, {values});
    const XlsxContent sheet = write(rows, {{QStringLiteral("Suma"), {701, 702}}});
    EXPECT_EQ(CellAt(sheet, "AAA1").value, QStringLiteral("C703"));
    EXPECT_EQ(CellAt(sheet, "AAB1").value, QStringLiteral("Suma"));
    EXPECT_EQ(CellAt(sheet, "AAB2").formula, QStringLiteral("ZZ2+AAA2"));
    EXPECT_EQ(CellAt(sheet, "AAB2").value, QStringLiteral("1405"));
}

TEST_F(WorkbookWriterTest, TextsPastTheCellLimitAreCutAndCounted) {
    const std::string longText(40000, 'a');
    const std::string longAccents = [] {
        std::string text;
        for (int i = 0; i < 33000; ++i)
            text += "ñ";
        return text;
    }();
    // Excel counts UTF-16 units: a character past U+FFFF takes two.
    std::string longEmoji;
    for (int i = 0; i < 20000; ++i)
        longEmoji += "\xF0\x9F\x98\x80";
    ListedRows rows({QStringLiteral("Texto")}, {{longText}, {"corto"}, {longAccents}, {longEmoji}});
    WorkbookReport report;
    const XlsxContent sheet = write(rows, {}, &report);
    EXPECT_EQ(report.cutCells, 3);
    EXPECT_EQ(report.dataRows, 4);
    EXPECT_EQ(CellAt(sheet, "A2").value.size(), 32767);
    EXPECT_EQ(CellAt(sheet, "A4").value, QString(32767, QChar(u'ñ')));
    EXPECT_EQ(CellAt(sheet, "A5").value.size(), 32766); // the next one would not fit
}

TEST_F(WorkbookWriterTest, NumbersAreWrittenTheSameUnderADecimalCommaLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "es_ES.UTF-8"), nullptr)
        << "the es_ES.UTF-8 locale must be generated (scripts/install-deps.sh does it)";
    ListedRows rows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                    {{"1,5", "x", "2.25"}, {"texto", "0,5", "7"}});
    XlsxContent sheet;
    EXPECT_NO_THROW(sheet = write(rows, {{QStringLiteral("S"), {0, 2}}}));
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(CellAt(sheet, "A2").value, QStringLiteral("1.5"));
    EXPECT_EQ(CellAt(sheet, "C2").value, QStringLiteral("2.25"));
    EXPECT_EQ(CellAt(sheet, "B3").value, QStringLiteral("0.5"));
    EXPECT_EQ(CellAt(sheet, "D2").value, QStringLiteral("3.75"));
    EXPECT_FALSE(sheet.sheetXml.contains("<v>1,5</v>"));
}

TEST_F(WorkbookWriterTest, SheetLimitsFailWithAMessageAndLeaveNothing) {
    QStringList tooWide;
    for (int i = 0; i < xlsx::kLastSheetColumn; ++i)
        tooWide << QStringLiteral("c");
    ListedRows wide(tooWide, {});
    EXPECT_TRUE(errorOf(wide, {{QStringLiteral("S"), {}}}).contains(QStringLiteral("16.384")));

    ListedRows nothing({}, {});
    EXPECT_FALSE(errorOf(nothing).isEmpty());

    RepeatedEmptyRows tall(kMaxSheetRows);
    EXPECT_TRUE(errorOf(tall).contains(QStringLiteral("filas")));
    // A source that knows its height is refused before a single row is read.
    RepeatedEmptyRows announcedTall(kMaxSheetRows, true);
    EXPECT_TRUE(errorOf(announcedTall).contains(QStringLiteral("filas")));
    EXPECT_EQ(announcedTall.rowsRead(), 0);

    EXPECT_EQ(FolderEntries(fFolder.path()), QStringList());
}

TEST_F(WorkbookWriterTest, TheLastSheetRowStillFits) {
    RepeatedEmptyRows tallest(kMaxSheetRows - 1);
    WorkbookReport report;
    write(tallest, {}, &report);
    EXPECT_EQ(report.dataRows, kMaxSheetRows - 1);
}

TEST_F(WorkbookWriterTest, AFailureLeavesAnOlderWorkbookAsItWas) {
    test::WriteTestFile(fFolder.path(), QStringLiteral("libro.xlsx"), "older workbook");
    ListedRows rows({QStringLiteral("A")}, {{"1"}, {"2"}});
    EXPECT_THROW(
        WriteWorkbook(path(), rows, {}, [](double) { throw Error(QStringLiteral("cancelado")); }),
        Error);
    // The progress callback is not called for so small a sheet before its end, so
    // the failure comes at the last moment, after every row was written.
    EXPECT_EQ(test::ReadTestFile(path()), QByteArray("older workbook"));
    EXPECT_EQ(FolderEntries(fFolder.path()), QStringList{QStringLiteral("libro.xlsx")});

    // Cancelled halfway through a long sheet, while the writer thread has cells in hand.
    std::vector<std::vector<std::string>> many(100000, {"1", "texto"});
    ListedRows longSheet({QStringLiteral("A"), QStringLiteral("B")}, many);
    int reports = 0;
    EXPECT_THROW(WriteWorkbook(path(), longSheet, {{QStringLiteral("S"), {0}}},
                               [&reports](double) {
                                   if (++reports == 2)
                                       throw Error(QStringLiteral("cancelado"));
                               }),
                 Error);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(test::ReadTestFile(path()), QByteArray("older workbook"));
    EXPECT_EQ(FolderEntries(fFolder.path()), QStringList{QStringLiteral("libro.xlsx")});

    const QString missingFolder = fFolder.filePath(QStringLiteral("no/existe.xlsx"));
    ListedRows again({QStringLiteral("A")}, {{"1"}});
    EXPECT_THROW(WriteWorkbook(missingFolder, again, {}), Error);
}

TEST_F(WorkbookWriterTest, TableRowsFollowTheDisplayOrderAndVisibleColumns) {
    DataTable table;
    table.open({QStringLiteral("Nombre"), QStringLiteral("Copias"), QStringLiteral("Total")});
    table.appendRow({"Ana", "12", "340"});
    table.appendRow({"Luis", "3", "7"});
    table.appendRow({"Eva", "1", "2"});
    // Sorted by name, with the grid's columns moved to Total, Nombre and Copias hidden.
    DataTableRowSource rows(table, {2, 0, 1}, {2, 0});
    const XlsxContent sheet = write(rows, {{QStringLiteral("Doble total"), {0, 0}}});
    EXPECT_EQ(CellAt(sheet, "A1").value, QStringLiteral("Total"));
    EXPECT_EQ(CellAt(sheet, "B1").value, QStringLiteral("Nombre"));
    EXPECT_EQ(CellAt(sheet, "B2").value, QStringLiteral("Eva"));
    EXPECT_EQ(CellAt(sheet, "B3").value, QStringLiteral("Ana"));
    EXPECT_EQ(CellAt(sheet, "B4").value, QStringLiteral("Luis"));
    EXPECT_EQ(CellAt(sheet, "C4").formula, QStringLiteral("A4+A4"));
    EXPECT_EQ(CellAt(sheet, "C4").value, QStringLiteral("14"));
}

} // namespace
