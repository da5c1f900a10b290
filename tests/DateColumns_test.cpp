// Date columns end to end: the converter program and the window write them as dates,
// the same cells for the same file, and the grid shows their text and sorts by date.
#include "conversion/fMain.h"
#include "conversion/fPreviewGrid.h"
#include "engine/DataLoading.h"
#include "engine/DataTable.h"
#include "engine/PreviewModel.h"
#include "engine/RowOrder.h"
#include "platform/IniFile.h"
#include "support/ConverterProgram.h"
#include "support/LibreOffice.h"
#include "support/TestFiles.h"
#include "support/TestProgram.h"
#include "support/XlsxReader.h"
#include "widgets/ControlsGui.h"
#include "widgets/MessageBoxesGui.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabulix;
using test::ReadXlsx;
using test::WriteTestFile;
using test::XlsxCell;
using test::XlsxContent;
using widgets::QtMessagePresenter;

namespace {

// One date column of each shape, and columns that must stay text whole.
const QByteArray kCsv = "Fecha;Alta;Mes primero;Puntos;Importe;Corta;Antigua;Imposible;Mezcla\n"
                        "13/04/2024;2024-04-03T06:00;04/13/2024;03.04.2024;10;03/04/24;"
                        "03/04/2024;30/02/2024;13/04/2024\n"
                        ";2024-04-04 18:30:15;12/31/2024;31.12.2024;5;03/04/2024;01/01/1899;"
                        "01/02/2024;04/13/2024\n"
                        "03/04/2024;2024-04-05;1/2/2024;1.2.2024;7;;;;\n";

const QStringList kSheetCaptions = {"Fecha", "Alta",    "Mes primero", "Puntos", "Importe",
                                    "Corta", "Antigua", "Imposible",   "Mezcla", "Total"};

constexpr char kDate[] = "dd/mm/yyyy";
constexpr char kDateTime[] = "dd/mm/yyyy hh:mm:ss";

// One expected cell: its reference, its value as the sheet stores it as text, and the number
// format it must carry.
struct ExpectedCell {
    const char* reference;
    const char* value;
    const char* format; // the cell's number format; nullptr for a text cell
};

// What kCsv gives with dates read: serial numbers in date formats, texts unchanged.
const ExpectedCell kDateCells[] = {
    {"A2", "45395", kDate},        {"A4", "45385", kDate},
    {"B2", "45385.25", kDateTime}, {"B3", "45386.771006944444", kDateTime},
    {"B4", "45387", kDateTime},    {"C2", "45395", kDate},
    {"C3", "45657", kDate},        {"C4", "45293", kDate},
    {"D2", "45385", kDate},        {"D3", "45657", kDate},
    {"D4", "45323", kDate},        {"E2", "10", ""},
    {"F2", "03/04/24", nullptr},   {"F3", "03/04/2024", nullptr},
    {"G2", "03/04/2024", nullptr}, {"G3", "01/01/1899", nullptr},
    {"H2", "30/02/2024", nullptr}, {"I2", "13/04/2024", nullptr},
    {"I3", "04/13/2024", nullptr}, {"J2", "45405", ""},
};

// The sum in Config.ini (Total=Importe,Fecha) adds the Fecha column, so when that column becomes
// dates this warning must appear on the converter's stderr and in the window's message boxes, and
// it must not appear when dates stay text.
const char kSumWarning[] = "El sumatorio «Total» suma la columna «Fecha», que es de fechas";

// Finds each expected cell by reference and compares its value as text; ASSERT_NE returns from
// this helper, so a missing cell stops the checks of the cells after it.
void ExpectCells(const XlsxContent& sheet, const ExpectedCell* begin, const ExpectedCell* end) {
    for (const ExpectedCell* e = begin; e != end; ++e) {
        SCOPED_TRACE(e->reference);
        const XlsxCell* cell = sheet.cell(QString::fromLatin1(e->reference));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->value, QString::fromUtf8(e->value));
        // A format of "" still demands a numeric cell (E2 and J2), only with no date format;
        // nullptr demands a cell that is not numeric.
        if (e->format) {
            EXPECT_EQ(cell->type, QStringLiteral("n"));
            EXPECT_EQ(sheet.styleOf(*cell).numberFormat, QString::fromLatin1(e->format));
        } else {
            EXPECT_NE(cell->type, QStringLiteral("n"));
        }
    }
}

// Every data cell of a sheet: reference, type, value, formula and number format.
QStringList CellsOf(const XlsxContent& sheet) {
    // The header is row 1, and with the ten columns A to J its references are two characters long,
    // so "B1" is dropped while "B11" or "A21" would be kept.
    QStringList cells;
    for (const auto& [reference, cell] : sheet.cells)
        if (!reference.endsWith(u'1') || reference.size() > 2)
            cells << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(reference, cell.type, cell.value, cell.formula,
                              sheet.styleOf(cell).numberFormat);
    return cells;
}

// Each test gets its own temporary folder holding fechas.csv and a Config.ini with ";" as the
// separator, and convert runs the converter program on them.
class DateColumnsTest : public ::testing::Test {
protected:
    // The converter's exit code and its stderr text.
    struct Run {
        int exitCode;
        QString err;
    };

    // The default Config.ini is written here, so a test that calls config() later overwrites it
    // before converting.
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        fCsv = WriteTestFile(fFolder.path(), QStringLiteral("fechas.csv"), kCsv);
        config("");
    }
    // The fichero text goes under [Fichero] after Separador=; and must end in a line end, or
    // [Sumatorios] would join its last line; config("Fechas=texto\n") gives
    // "[Fichero]\nSeparador=;\nFechas=texto\n[Sumatorios]\nTotal=Importe,Fecha\n".
    void config(const QByteArray& fichero) {
        fConfig = WriteTestFile(fFolder.path(), QStringLiteral("Config.ini"),
                                "[Fichero]\nSeparador=;\n" + fichero +
                                    "[Sumatorios]\nTotal=Importe,Fecha\n");
    }
    QString workbook() const { return fFolder.filePath(QStringLiteral("fechas.xlsx")); }

    // The locale goes into the program's environment and decides the order of an ambiguous date
    // column (see the ambiguous-column test); --all-columns converts every column of the file.
    Run convert(const QStringList& options = {}, const QString& locale = "es_ES.UTF-8") {
        const test::ConverterRun run = test::RunConverter(
            QStringList{"-q", "-c", fConfig, "--all-columns"} + options + QStringList{fCsv},
            test::EnvironmentWithLocale(locale.toUtf8().constData()));
        return {run.exitCode, run.err};
    }

    QTemporaryDir fFolder;
    QString fCsv;
    QString fConfig;
};

TEST_F(DateColumnsTest, TheConverterWritesDateColumnsAsDatesAndKeepsDoubtfulOnesText) {
    const Run run = convert();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Every column's order is settled by its values: no order is told about.
    EXPECT_EQ(run.err.trimmed(), QStringLiteral("Aviso: %1: cada fecha cuenta como su número de "
                                                "días desde el 30/12/1899, y su total no es una "
                                                "fecha ni un importe.")
                                     .arg(QString::fromUtf8(kSumWarning)));
    const XlsxContent sheet = ReadXlsx(workbook());
    // Worked values: 13/04/2024 is serial 45385+10 = 45395, and 2024-04-03T06:00 is 45385.25,
    // since six hours are a quarter of a day; 18:30:15 is 66615/86400, about 0.771007 of a day.
    ExpectCells(sheet, std::begin(kDateCells), std::end(kDateCells));
    // Total adds Importe and Fecha of row 2, so its cached value is 10 + 45395 = 45405.
    EXPECT_EQ(sheet.cell(QStringLiteral("J2"))->formula, QStringLiteral("E2+A2"));
    // Shown as dd/mm/yyyy: ten characters wide at least, whatever the text was.
    EXPECT_GE(sheet.columnWidths.at(4), sheet.columnWidths.at(1));
    EXPECT_GT(sheet.columnWidths.at(2), sheet.columnWidths.at(1)); // with the time
}

// "text" and "texto" both work as the option's value, and the option wins over Fechas=auto in
// Config.ini.
TEST_F(DateColumnsTest, DatesAsTextFromTheOptionOrConfigIniKeepTheFilesText) {
    const struct {
        const char* name;
        QByteArray fichero;
        QStringList options;
    } cases[] = {
        {"--dates text", "", {"--dates", "text"}},
        {"Fechas=texto", "Fechas=texto\n", {}},
        {"the option over Config.ini", "Fechas=auto\n", {"--dates", "texto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config(c.fichero);
        const Run run = convert(c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QString::fromUtf8(kSumWarning))) << run.err.toStdString();
        const XlsxContent sheet = ReadXlsx(workbook());
        for (const char* reference : {"A2", "B3", "C3", "D4"})
            EXPECT_EQ(sheet.cell(QString::fromLatin1(reference))->type, QStringLiteral("inlineStr"))
                << reference;
        EXPECT_EQ(sheet.cell(QStringLiteral("B3"))->value, QStringLiteral("2024-04-04 18:30:15"));
        // With Fecha left as text, the sum E2+A2 adds a text cell and gives #VALUE!.
        EXPECT_EQ(sheet.cell(QStringLiteral("J2"))->value, QStringLiteral("#VALUE!"));
    }
    // Removed so that the final check can prove the run with a bad option wrote no workbook.
    QFile::remove(workbook());
    config("Fechas=siempre\n");
    // A value of Fechas that is not accepted makes the run fail with exit code 1, and the message
    // names both the value and the key.
    const Run bad = convert();
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("«siempre» no es válida")))
        << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("clave Fechas"))) << bad.err.toStdString();
    config("");
    // A bad value of --dates is refused with exit code 2, apart from the Config.ini failure above.
    const Run badOption = convert({"--dates", "fecha"});
    EXPECT_EQ(badOption.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(workbook()));
}

// Both 03/04/2024 and 05/06/2024 read as valid dates either way round, so only the locale settles
// the order.
TEST_F(DateColumnsTest, AnAmbiguousColumnTakesTheLocalesOrderAndSaysSo) {
    fCsv = WriteTestFile(fFolder.path(), QStringLiteral("fechas.csv"),
                         "Fecha;Importe\n03/04/2024;1\n05/06/2024;2\n");
    const struct {
        const char* locale;
        const char* serial;
        const char* reading;
    } cases[] = {
        {"es_ES.UTF-8", "45385", "«03/04/2024» se lee como 3 de abril de 2024"},
        {"en_US.UTF-8", "45355", "«03/04/2024» se lee como 4 de marzo de 2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // A locale the machine cannot set would not test its order, so that case is skipped.
        if (!test::LocaleCanBeSet(c.locale))
            continue;
        const Run run = convert({}, QString::fromLatin1(c.locale));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Aviso: Columna «Fecha»: sus fechas se pueden "
                                                    "leer con el día delante y con el mes "
                                                    "delante")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reading))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("--dates text"))) << run.err.toStdString();
        EXPECT_EQ(ReadXlsx(workbook()).cell(QStringLiteral("A2"))->value,
                  QString::fromLatin1(c.serial));
    }
}

TEST_F(DateColumnsTest, TheGridShowsTheFilesTextAndSortsDatesByDate) {
    const QString csv = WriteTestFile(fFolder.path(), QStringLiteral("orden.csv"),
                                      "Fecha;Nota\n02/01/2025;a\n31/12/2024;b\n\n15/06/2024;c\n"
                                      "01/02/2024;d\n;e\n");
    DataTable table;
    table.open(QStringList{"Fecha", "Nota"});
    // The month-first order passed in is overruled: 31/12/2024 can only be read day first, so the
    // column settles on that order with no warning; the blank line gives no row, and ";e" leaves
    // an empty date.
    const DataWarnings warnings =
        LoadData(table, csv, U';', {true, true}, {}, {std::nullopt, DecimalMark::dmComma},
                 {false, DateOrder::doMonthFirst});
    EXPECT_TRUE(warnings.dateOrders.empty()); // 31/12 settles the order
    ASSERT_TRUE(table.fields()[0].date.has_value());
    EXPECT_EQ(table.fields()[0].date->order, DateOrder::doDayFirst);

    RowOrder order(&table);
    order.apply();
    PreviewModel model;
    model.setSource(&table, &order);
    // Unsorted, row 0 is the first line of the file, shown as its own text but aligned right like
    // a number.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(),
              QStringLiteral("02/01/2025"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);

    order.setSort(0, SortDirection::Ascending);
    order.apply();
    QStringList notes;
    for (const qint64 row : order.rows())
        notes << QString::fromUtf8(table.value(row, 1).data(),
                                   qsizetype(table.value(row, 1).size()));
    // By date, not as texts ("01/02/2024" < "02/01/2025" < "15/06/2024" < "31/12/2024").
    EXPECT_EQ(notes, (QStringList{"d", "c", "b", "a", "e"}));
    EXPECT_EQ(order.distinctValues(0, 10),
              (QStringList{"01/02/2024", "15/06/2024", "31/12/2024", "02/01/2025", ""}));
}

// The window over the same Config.ini and file: "Generar Excel" gives the converter's cells.
TEST_F(DateColumnsTest, TheWindowWritesTheSameCellsAsTheConverter) {
    const Run run = convert();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList converted = CellsOf(ReadXlsx(workbook()));

    // The message presenter records each box and takes its answers from a queue, so no box waits
    // for a click; it is unset before it goes out of scope.
    const tSoftware program = test::TestProgram(fFolder.path());
    const QString folder = fFolder.filePath(QStringLiteral("temp"));
    QDir().mkpath(folder);
    QtMessagePresenter presenter;
    platform::SetMessagePresenter(&presenter);
    QtMessagePresenter::clearAnswers();
    QStringList opened;
    {
        platform::TIniFile ini(fConfig);
        TMainServices services;
        services.config = &ini;
        services.workbookFolder = folder;
        services.software = &program;
        // Returning no path keeps any file dialog out of the run, and openDocument records the
        // workbook instead of opening it.
        services.chooseCsvFile = [](QWidget*, const QString&) { return QString(); };
        services.openDocument = [&opened](const QString& path) {
            opened.append(path);
            return true;
        };
        TMain window(services);
        window.show();
        window.edFichero->setText(fCsv);
        // Ticking every column matches the converter's --all-columns, so both write the same
        // cells.
        for (int i = 0; i < window.edColumnas->count(); ++i)
            window.edColumnas->item(i)->setCheckState(Qt::Checked);
        window.cxPageControl1->setCurrentWidget(window.tabDatos);
        // Row 1, column 1 of the grid is Alta of the second data line, shown as the file's text
        // rather than as a serial number.
        EXPECT_EQ(window.view->model()->data(window.view->model()->index(1, 1)).toString(),
                  QStringLiteral("2024-04-04 18:30:15"));
        // The sum's warning is answered rather than waited for.
        for (int i = 0; i < 3; ++i)
            QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(window.btnExcel, Qt::LeftButton);
        window.close();
    }
    const QStringList boxes = QtMessagePresenter::shownBoxes();
    QtMessagePresenter::clearAnswers();
    platform::SetMessagePresenter(nullptr);

    // Exactly one workbook must have been opened; on failure the recorded boxes show why.
    ASSERT_EQ(opened.size(), 1) << boxes.join(u'\n').toStdString();
    const XlsxContent sheet = ReadXlsx(opened.front());
    EXPECT_EQ(CellsOf(sheet), converted);
    ExpectCells(sheet, std::begin(kDateCells), std::end(kDateCells));
    EXPECT_TRUE(boxes.join(u'\n').contains(QString::fromUtf8(kSumWarning)))
        << boxes.join(u'\n').toStdString();
}

// LibreOffice opens the workbook and shows the dates: skipped where it is not
// installed (it is no build dependency).
TEST_F(DateColumnsTest, LibreOfficeShowsTheDates) {
    // With no soffice program the test is skipped rather than failed.
    if (test::LibreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const Run run = convert();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = fFolder.filePath(QStringLiteral("csv"));
    // UTF-8, cells as they are shown.
    ASSERT_TRUE(
        test::ConvertWithLibreOffice({workbook()}, out, fFolder.filePath(QStringLiteral("perfil")),
                                     QStringLiteral("59,34,76,1,,0,false,true,true,false")));
    const QStringList lines =
        QString::fromUtf8(test::ReadTestFile(QDir(out).filePath(QStringLiteral("fechas.csv"))))
            .split(QRegularExpression(QStringLiteral("\r?\n")));
    ASSERT_GE(lines.size(), 4);
    const QStringList first = lines[1].split(u';');
    ASSERT_GE(first.size(), 4);
    EXPECT_EQ(first[0], QStringLiteral("13/04/2024"));
    EXPECT_EQ(first[1], QStringLiteral("03/04/2024 06:00:00"));
    // C2 came from 04/13/2024 in the file, read month first and shown day first.
    EXPECT_EQ(first[2], QStringLiteral("13/04/2024"));
    // D2 came from 03.04.2024 with dots and is shown in the same dd/mm/yyyy format.
    EXPECT_EQ(first[3], QStringLiteral("03/04/2024"));
    EXPECT_EQ(lines[2].split(u';').value(1), QStringLiteral("04/04/2024 18:30:15"));
}

} // namespace
