/*
 * Tests PreviewModel as a Qt item model over a DataTable seen through a RowOrder. It covers
 * captions as column titles, line breaks shown as marks on one line, and right alignment for cells
 * that read as numbers. It also checks that the model takes a new order only when setSource is
 * called again. The fixture fills a two-column table with four rows, resets the order onto it and
 * hands both to the model. QAbstractItemModelTester watches every call and fails the test at once
 * on any breach of the model contract.
 */
#include "engine/CellDisplay.h"
#include "engine/DataTable.h"
#include "engine/PreviewModel.h"
#include "engine/RowOrder.h"
#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

class PreviewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.open({QStringLiteral("Nombre"), QStringLiteral("Total (B/N)")});
        const std::vector<std::vector<std::string_view>> rows = {
            {"Ana", "12"}, {"Luis", "1,5"}, {"Línea uno\r\nlínea dos\nfin\r", "007"}, {"", ""}};
        for (const auto& row : rows)
            fTable.appendRow(row);
        fOrder.reset(&fTable);
        fModel.setSource(&fTable, &fOrder);
    }
    QVariant at(int row, int column, int role = Qt::DisplayRole) const {
        return fModel.data(fModel.index(row, column), role);
    }

    DataTable fTable;
    // Built with no table and pointed at fTable by reset in SetUp.
    RowOrder fOrder{nullptr, QLocale(QLocale::Spanish, QLocale::Spain)};
    PreviewModel fModel;
    QAbstractItemModelTester fTester{&fModel,
                                     QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PreviewModelTest, ShowsTheTableWithCaptionsAsTitles) {
    EXPECT_EQ(fModel.rowCount(), 4);
    EXPECT_EQ(fModel.columnCount(), 2);
    EXPECT_EQ(fModel.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Total (B/N)"));
    // Row titles count from 1.
    EXPECT_EQ(fModel.headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(at(0, 0).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(at(3, 1).toString(), QString());
    EXPECT_EQ(fModel.flags(fModel.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

TEST_F(PreviewModelTest, LineBreaksShowAsMarksOnOneLineAndWholeInTheToolTip) {
    const QString mark{QChar(kLineBreakMark)};
    // CRLF, LF and a lone CR each become one mark.
    EXPECT_EQ(at(2, 0).toString(), "Línea uno" + mark + "línea dos" + mark + "fin" + mark);
    EXPECT_EQ(at(2, 0, Qt::ToolTipRole).toString(),
              QStringLiteral("Línea uno\r\nlínea dos\nfin\r"));
}

TEST_F(PreviewModelTest, NumbersAlignRightAsTheWorkbookTypesThem) {
    const struct {
        int row;
        int column;
        Qt::Alignment horizontal;
    } cases[] = {{0, 1, Qt::AlignRight}, // 12
                 {1, 1, Qt::AlignRight}, // 1,5
                 {2, 1, Qt::AlignLeft},  // 007 stays text
                 {0, 0, Qt::AlignLeft},
                 {3, 1, Qt::AlignLeft}}; // empty
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row * 10 + c.column);
        // Only the horizontal bits are compared; the vertical part of the alignment is left
        // unchecked.
        const auto alignment = Qt::Alignment(at(c.row, c.column, Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, c.horizontal);
    }
}

TEST_F(PreviewModelTest, FollowsTheOrderOnceSetAgain) {
    QSignalSpy resets(&fModel, &QAbstractItemModel::modelReset);
    fOrder.setSort(0, SortDirection::Descending);
    // Filtering column 1 on "1" keeps Ana (12) and Luis (1,5); sorting names descending puts Luis
    // first, so table rows read 1 then 0.
    fOrder.setTextFilter(1, QStringLiteral("1"));
    fOrder.apply();
    // Until told, the model keeps its row count and reads nothing past the new order.
    EXPECT_EQ(fModel.rowCount(), 4);
    // Row 3 lies past the two rows the order now holds, so data gives an invalid QVariant instead
    // of reading beyond it.
    EXPECT_FALSE(at(3, 0).isValid());
    fModel.setSource(&fTable, &fOrder);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(fModel.rowCount(), 2);
    EXPECT_EQ(at(0, 0).toString(), QStringLiteral("Luis"));
    EXPECT_EQ(fModel.tableRow(0), 1);
    EXPECT_EQ(fModel.tableRow(1), 0);
    // tableRow gives -1 for a row that maps to no table row.
    EXPECT_EQ(fModel.tableRow(2), -1);
}

TEST_F(PreviewModelTest, NoTableOrAClosedOneShowsNothing) {
    fModel.setSource(nullptr, nullptr);
    EXPECT_EQ(fModel.rowCount(), 0);
    EXPECT_EQ(fModel.columnCount(), 0);
    // Without an order, file order.
    fModel.setSource(&fTable, nullptr);
    EXPECT_EQ(fModel.rowCount(), 4);
    EXPECT_EQ(at(1, 0).toString(), QStringLiteral("Luis"));
    // A table closed behind the model's back: nothing read, no failure.
    fTable.close();
    EXPECT_FALSE(at(1, 0).isValid());
    EXPECT_EQ(fModel.tableRow(1), -1);
    fModel.setSource(&fTable, &fOrder);
    // Setting a closed table again empties the model in both directions.
    EXPECT_EQ(fModel.rowCount(), 0);
    EXPECT_EQ(fModel.columnCount(), 0);
}

} // namespace
