/*
 * Tests WriteTableWorkbook and GeneratedWorkbookPath. The fixture fills a DataTable with four
 * columns and four rows. A test picks rows through RowOrder's sort and filter, chooses the sheet's
 * columns and their order by table index, and passes the stored sums. It then reads the written
 * xlsx back with ReadXlsx and compares cell values and formulas. Other tests check that bad row or
 * column indexes throw Error and leave the output folder empty, and how a name is chosen when
 * existing files are open, read-only or folders.
 */
#include "engine/ConversionSettings.h"
#include "engine/DataTable.h"
#include "engine/RowOrder.h"
#include "engine/TableWorkbook.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;
using tabulix::test::FolderEntries;
using tabulix::test::ReadXlsx;
using tabulix::test::WriteTestFile;
using tabulix::test::XlsxContent;

namespace {

class TableWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        // The output goes into salida, which starts empty, so a refused write can be seen to leave
        // nothing behind.
        ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("salida")));
        fTable.open({QStringLiteral("Nombre"), QStringLiteral("Copias"), QStringLiteral("Color"),
                     QStringLiteral("Total (B/N)")});
        const std::vector<std::vector<std::string_view>> rows = {{"Ana", "12", "1", "340"},
                                                                 {"Luis", "3", "2", "5"},
                                                                 {"Bea", "7", "", "20"},
                                                                 {"Abel", "100", "4", "1"}};
        for (const auto& row : rows)
            fTable.appendRow(row);
    }
    QString output() const { return fDir.filePath(QStringLiteral("salida/datos.xlsx")); }
    // text and formula return (ninguna) for an absent cell, so a missing cell shows up as a failed
    // comparison rather than a null dereference.
    QString text(const XlsxContent& sheet, const char* reference) const {
        const test::XlsxCell* cell = sheet.cell(QString::fromLatin1(reference));
        return cell ? cell->value : QStringLiteral("(ninguna)");
    }
    QString formula(const XlsxContent& sheet, const char* reference) const {
        const test::XlsxCell* cell = sheet.cell(QString::fromLatin1(reference));
        return cell ? cell->formula : QStringLiteral("(ninguna)");
    }

    QTemporaryDir fDir;
    platform::TIniFile fIni{fDir.filePath(QStringLiteral("Config.ini"))};
    ConversionSettings fSettings{fIni};
    DataTable fTable;
};

TEST_F(TableWorkbookTest, TheSheetHoldsTheShownRowsAndColumnsWithSumsOnTheirSheetColumns) {
    fSettings.AddSum(QStringLiteral("Total"));
    fSettings.WriteSumColumns(QStringLiteral("Total"),
                              {QStringLiteral("Copias"), QStringLiteral("Total (B/N)")});
    fSettings.AddSum(QStringLiteral("Doble"));
    // Both captions name Copias, ignoring case, so this sum adds that column twice.
    fSettings.WriteSumColumns(QStringLiteral("Doble"),
                              {QStringLiteral("copias"), QStringLiteral("Copias")});
    // Color will be hidden: this sum keeps its header and nothing below.
    fSettings.AddSum(QStringLiteral("Solo color"));
    fSettings.WriteSumColumns(QStringLiteral("Solo color"), {QStringLiteral("Color")});

    RowOrder order(&fTable, QLocale(QLocale::Spanish, QLocale::Spain));
    order.setSort(1, SortDirection::Descending);
    order.setTextFilter(0, QStringLiteral("a")); // Ana, Bea, Abel
    // The filter keeps names holding an a in either case: Ana, Bea and Abel. The descending sort
    // is numeric, so 100, 12, 7 gives Abel, Ana, Bea, where text order would put 7 first.
    order.apply();
    // Columns dragged into another order, Color hidden.
    const WorkbookReport report =
        WriteTableWorkbook(output(), fTable, order.rows(), {3, 0, 1}, fSettings.ReadSums());
    // dataRows counts the three filtered rows and leaves out the header.
    EXPECT_EQ(report.dataRows, 3);

    // Sheet column A holds table column 3, B holds column 0 and C holds column 1. The three sums
    // follow in D, E and F, in the order they were added.
    const XlsxContent sheet = ReadXlsx(output());
    const struct {
        const char* reference;
        const char* value;
    } cells[] = {{"A1", "Total (B/N)"}, {"B1", "Nombre"},     {"C1", "Copias"}, {"D1", "Total"},
                 {"E1", "Doble"},       {"F1", "Solo color"}, {"A2", "1"},      {"B2", "Abel"},
                 {"C2", "100"},         {"A3", "340"},        {"B3", "Ana"},    {"C3", "12"},
                 {"A4", "20"},          {"B4", "Bea"},        {"C4", "7"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(text(sheet, c.reference), QString::fromUtf8(c.value));
    }
    EXPECT_EQ(sheet.cell(QStringLiteral("A5")), nullptr);
    // The sums name the sheet columns of their terms after the reorder.
    EXPECT_EQ(formula(sheet, "D2"), QStringLiteral("C2+A2"));
    EXPECT_EQ(text(sheet, "D2"), QStringLiteral("101"));
    EXPECT_EQ(formula(sheet, "D4"), QStringLiteral("C4+A4"));
    EXPECT_EQ(formula(sheet, "E3"), QStringLiteral("C3+C3"));
    // Solo color names only the hidden Color column, so its column has a header and no formula
    // cells.
    EXPECT_EQ(sheet.cell(QStringLiteral("F2")), nullptr);
}

TEST_F(TableWorkbookTest, RowsOrColumnsOutsideTheTableAreRefusedLeavingNothing) {
    const struct {
        std::vector<qint64> rows;
        std::vector<int> columns;
    } cases[] = {{{0, 4}, {0}}, {{-1}, {0}}, {{0}, {4}}, {{0}, {-1}}};
    for (const auto& c : cases) {
        EXPECT_THROW(WriteTableWorkbook(output(), fTable, c.rows, c.columns, {}), Error);
        // No file is created in the folder, not even a partial one.
        EXPECT_TRUE(FolderEntries(fDir.filePath(QStringLiteral("salida"))).isEmpty());
    }
}

TEST_F(TableWorkbookTest, GeneratedNameFollowsTheCsvAndAvoidsFilesInUse) {
    const QString folder = fDir.filePath(QStringLiteral("salida"));
    const QString csv = QStringLiteral("/datos/Estadística 2024.v2.csv");
    const auto name = [&] { return QFileInfo(GeneratedWorkbookPath(folder, csv)).fileName(); };

    // Only the last suffix is replaced, so the dots inside the name stay.
    EXPECT_EQ(name(), QStringLiteral("Estadística 2024.v2.xlsx"));
    // An earlier workbook that nobody has open is replaced.
    WriteTestFile(folder, QStringLiteral("Estadística 2024.v2.xlsx"), "antiguo");
    EXPECT_EQ(name(), QStringLiteral("Estadística 2024.v2.xlsx"));
    // Open in LibreOffice, then also "(2)" in Microsoft Office.
    WriteTestFile(folder, QStringLiteral(".~lock.Estadística 2024.v2.xlsx#"), "");
    // The lock file beside it marks the workbook as open, so numbered names are tried from (2).
    EXPECT_EQ(name(), QStringLiteral("Estadística 2024.v2 (2).xlsx"));
    WriteTestFile(folder, QStringLiteral("Estadística 2024.v2 (2).xlsx"), "");
    WriteTestFile(folder, QStringLiteral("~$Estadística 2024.v2 (2).xlsx"), "");
    // A ~$ file of the same name also marks (2) as open.
    EXPECT_EQ(name(), QStringLiteral("Estadística 2024.v2 (3).xlsx"));
    // A folder of that name cannot be replaced either.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Estadística 2024.v2 (3).xlsx")));
    EXPECT_EQ(name(), QStringLiteral("Estadística 2024.v2 (4).xlsx"));

    EXPECT_EQ(
        QFileInfo(GeneratedWorkbookPath(folder, QStringLiteral("/tmp/sin extension"))).fileName(),
        QStringLiteral("sin extension.xlsx"));
    // A csv path without a folder still lands in the given output folder, because only the file
    // name of the csv is used.
    EXPECT_EQ(GeneratedWorkbookPath(folder, QStringLiteral("a.csv")),
              QDir(folder).filePath(QStringLiteral("a.xlsx")));
}

// Without any write permission the file counts as protected, also for root, who could
// write it anyway.
TEST_F(TableWorkbookTest, AReadOnlyWorkbookGetsTheNextName) {
    const QString folder = fDir.filePath(QStringLiteral("salida"));
    const QString path = WriteTestFile(folder, QStringLiteral("datos.xlsx"), "");
    // Only the owner's read permission is left.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    EXPECT_EQ(GeneratedWorkbookPath(folder, QStringLiteral("datos.csv")),
              QDir(folder).filePath(QStringLiteral("datos (2).xlsx")));
}

} // namespace
