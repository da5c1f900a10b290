/*
 * Drives the main window through the steps a user takes, under GoogleTest and Qt Test. Each test
 * builds a TMain from TMainServices that point at a temporary Config.ini, a workbook folder and a
 * program record, with the file dialog and the document opener replaced by lambdas that record
 * what they are given. Message boxes go through QtMessagePresenter: an answer queued with
 * setNextAnswer must be in place before the action that shows a box, and shownBoxes is checked
 * afterwards, usually expecting it empty. Tests tick columns, switch tabs, click Generar Excel,
 * then read the .xlsx back, compare Config.ini or compare with a converter run; the long-file
 * tests poll isLoadingData with QTest::qWaitFor.
 */
#include "conversion/fMain.h"
#include "conversion/fPreviewGrid.h"
#include "dialogs/ekEntornoDlgProcess.h"
#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/ConverterProgram.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestProgram.h"
#include "support/XlsxReader.h"
#include "widgets/ApplicationGui.h"
#include "widgets/ControlsGui.h"
#include "widgets/MessageBoxesGui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tabulix;
using widgets::QtMessagePresenter;

namespace {

// Three data rows that later checks rely on: Copias 12, 3 and 7 sort largest first as Ana, Eva,
// Luis, and Ana's Copias plus Total give 12 + 340 = 352.
const QByteArray kVentas = "Nombre,Copias,Total\n"
                           "Ana,12,340\n"
                           "Luis,3,15\n"
                           "Eva,7,20\n";

// The main window over a temporary Config.ini, per-user folder and workbook folder, with the
// file dialog and the desktop's opener answered by the test.
class MainWindowFlow : public ::testing::Test {
protected:
    // The steps run in order: the folder is checked first because every path comes from it, and
    // the presenter is installed with no queued answers before any window exists, so a box shown
    // during construction is caught. fConfig is made last; a test may replace it before
    // openWindow, because the services take its raw pointer only then.
    void SetUp() override {
        // An ASSERT here ends the test before any path is built from an invalid folder.
        ASSERT_TRUE(fFolder.isValid());
        // The program record is rooted in the temporary folder; tests later read its Directory and
        // DirAppLocal.
        fProgram = test::TestProgram(fFolder.path());
        // Made up front because the window writes workbooks here and tests list its files.
        QDir().mkpath(workbookFolder());
        platform::SetMessagePresenter(&fPresenter);
        QtMessagePresenter::clearAnswers();
        fConfig =
            std::make_unique<platform::TIniFile>(fFolder.filePath(QStringLiteral("Config.ini")));
    }

    // The presenter is unset before the fixture's members are destroyed, so nothing shown
    // afterwards reaches a presenter that no longer exists.
    void TearDown() override {
        QtMessagePresenter::clearAnswers();
        platform::SetMessagePresenter(nullptr);
    }

    // For ventas.csv the expected workbook is therefore <temporary folder>/temp/ventas.xlsx.
    QString workbookFolder() const { return fFolder.filePath(QStringLiteral("temp")); }

    // Returns the written path, which tests use both as the dialog's answer and as the file box's
    // text.
    QString writeCsv(const QString& name, const QByteArray& content) {
        return test::WriteTestFile(fFolder.path(), name, content);
    }

    // The lambdas capture this and read fChosenFile and fOpenerWorks when they run, not when the
    // window is built, so a test may change them after openWindow. The window must not outlive the
    // fixture; each test keeps it in a local unique_ptr.
    std::unique_ptr<TMain> openWindow() {
        TMainServices services;
        services.config = fConfig.get();
        services.workbookFolder = workbookFolder();
        services.software = &fProgram;
        // An empty fChosenFile is how a test cancels the dialog; the start folder is kept so a
        // test can check where the dialog opened.
        services.chooseCsvFile = [this](QWidget*, const QString& startFolder) {
            fStartFolder = startFolder;
            return fChosenFile;
        };
        // Every path the window asks to open is appended in order; returning false lets a test see
        // what the window does when nothing can open the workbook.
        services.openDocument = [this](const QString& path) {
            fOpened.append(path);
            return fOpenerWorks;
        };
        auto window = std::make_unique<TMain>(services);
        // Shown so that isVisible, close and drops aimed at the window's centre act as they do for
        // a user.
        window->show();
        return window;
    }

    // Uses the first caption that matches exactly. A failed ASSERT_GE returns only from this
    // helper; the failure is still recorded and the test goes on.
    static void tick(widgets::TCheckListBox* list, const QString& caption, bool ticked = true) {
        const QStringList captions = list->captions();
        const int index = int(captions.indexOf(caption));
        ASSERT_GE(index, 0) << caption.toStdString();
        // As the user does it: the tick box changes and the list reports the click.
        list->item(index)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }

    // The separator list opened and closed as the user does it.
    static void closeSeparatorList(TMain& window) {
        // Each test that changes the separator text follows it with this open-and-close, then
        // expects the header to be read with the new separator.
        window.edSeparador->showPopup();
        window.edSeparador->hidePopup();
    }

    // Looks the tab up by its widget, so the check does not depend on the tab's position.
    static bool datosEnabled(const TMain& window) {
        return window.cxPageControl1->isTabEnabled(window.cxPageControl1->indexOf(window.tabDatos));
    }

    // Declared first, so it is destroyed last, after fConfig, whose file lies inside it.
    QTemporaryDir fFolder;
    tSoftware fProgram;
    widgets::QtMessagePresenter fPresenter;
    // Held by pointer so a test can swap it for one at another path before openWindow.
    std::unique_ptr<platform::TIniFile> fConfig;
    // The path chooseCsvFile returns; empty means cancelled.
    QString fChosenFile;
    QString fStartFolder;
    // Every path passed to openDocument, in call order.
    QStringList fOpened;
    bool fOpenerWorks = true;
};

// With an empty Config.ini the window opens on the configuration tab with no file, "," as
// separator, no columns, Datos and Generar Excel disabled and no message.
TEST_F(MainWindowFlow, FirstStartShowsAnEmptyWindowReadyForAFile) {
    auto window = openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tabulix 1.0.0"));
    EXPECT_EQ(window->edFichero->text(), QString());
    EXPECT_EQ(window->edSeparador->currentText(), QStringLiteral(","));
    EXPECT_EQ(window->cxPageControl1->currentWidget(), window->tabConfiguracion);
    EXPECT_EQ(window->edColumnas->count(), 0);
    EXPECT_FALSE(datosEnabled(*window));
    EXPECT_FALSE(window->btnExcel->isEnabled());
    EXPECT_FALSE(window->btnSumatoriosEliminar->isEnabled());
    // Hidden while no sum exists; SumsAreAdded... expects it visible once one is added.
    EXPECT_FALSE(window->liSumatoriosColumnas->isVisible());
    // The texts of the window as the user reads them.
    EXPECT_EQ(window->cxPageControl1->tabText(0), QStringLiteral("Configurar Columnas"));
    EXPECT_EQ(window->cxPageControl1->tabText(1), QStringLiteral("Datos"));
    EXPECT_EQ(window->cxPageControl1->tabText(2), QStringLiteral("Columnas Sumatorios"));
    EXPECT_EQ(window->btnExcel->text(), QStringLiteral("Generar Excel"));
    EXPECT_EQ(window->btnCerrar->text(), QStringLiteral("Cerrar"));
    EXPECT_EQ(window->acUpdate->text(), QStringLiteral("Comprobar actualización"));
    EXPECT_EQ(window->acAcercaDe->text(), QStringLiteral("... Tabulix"));
    // Only checked to be non-empty, not for its exact text.
    EXPECT_FALSE(window->edFichero->accessibleName().isEmpty());
    EXPECT_EQ(window->edSeparador->accessibleName(), QStringLiteral("Separador"));
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty());
}

// The window reads and writes only where its services say: with the program-wide record
// empty it still names itself, starts the file dialog in the program's folder, writes the
// workbook into its own folder and keeps its place in its per-user folder, and the record is
// left as it was.
TEST_F(MainWindowFlow, WorksFromItsServicesAloneWithTheProgramWideRecordEmpty) {
    // Moves the global Software record out and leaves an empty one; the destructor puts it back
    // even if an ASSERT ends the test early. The checks further down run before the destructor,
    // while the record is still empty.
    struct EmptyRecord {
        tSoftware kept = std::exchange(Software, tSoftware{});
        ~EmptyRecord() { Software = std::move(kept); }
    } emptyRecord;
    // Not created on disk; it is only compared with the folder the dialog is asked to start in.
    fProgram.Directory = fFolder.filePath(QStringLiteral("programa/"));
    {
        auto window = openWindow();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Tabulix 1.0.0"));
        fChosenFile = writeCsv(QStringLiteral("ventas.csv"), kVentas);
        // Acts as a click on the file box's button; the chooseCsvFile lambda answers with
        // fChosenFile.
        emit window->edFichero->buttonClicked();
        EXPECT_EQ(fStartFolder, fProgram.Directory);
        tick(window->edColumnas, QStringLiteral("Nombre"));
        window->cxPageControl1->setCurrentWidget(window->tabDatos);
        QTest::mouseClick(window->btnExcel, Qt::LeftButton);
        const QString workbook = QDir(workbookFolder()).filePath(QStringLiteral("ventas.xlsx"));
        // Exactly one opening: the CSV's base name with .xlsx, in the services' workbook folder.
        ASSERT_EQ(fOpened, QStringList({workbook}));
        const test::XlsxContent sheet = test::ReadXlsx(workbook);
        // Row 1 holds the header, so A2 is Ana, the first data row.
        const test::XlsxCell* first = sheet.cell(QStringLiteral("A2"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->value, QStringLiteral("Ana"));
        EXPECT_TRUE(window->close());
    }
    // The per-user folder comes from fProgram, not from the global record.
    EXPECT_FALSE(QDir(fProgram.DirAppLocal)
                     .entryList({QStringLiteral("form_settings_*.ini")}, QDir::Files)
                     .isEmpty());
    // Each field of the global record is still empty: the window wrote nothing into it.
    EXPECT_TRUE(Software.Title.isEmpty());
    EXPECT_TRUE(Software.DirAppLocal.isEmpty());
    EXPECT_TRUE(Software.DirAppLocalTemp.isEmpty());
    EXPECT_FALSE(Software.Config);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty())
        << QtMessagePresenter::shownBoxes().join(u'\n').toStdString();
}

// A key differing only in case ("copias") with value "TRUE", and "Total" with "1", are both
// expected to count as ticked; Nombre has no key and stays unticked.
TEST_F(MainWindowFlow, ChosenFileListsItsColumnsWithTheRememberedTicks) {
    fConfig->WriteString(QStringLiteral("Columnas"), QStringLiteral("copias"),
                         QStringLiteral("TRUE"));
    fConfig->WriteString(QStringLiteral("Columnas"), QStringLiteral("Total"), QStringLiteral("1"));
    auto window = openWindow();
    fChosenFile = writeCsv(QStringLiteral("ventas.csv"), kVentas);
    emit window->edFichero->buttonClicked();

    EXPECT_EQ(window->edFichero->text(), fChosenFile);
    EXPECT_EQ(
        window->edColumnas->captions(),
        QStringList({QStringLiteral("Nombre"), QStringLiteral("Copias"), QStringLiteral("Total")}));
    EXPECT_EQ(window->edColumnas->ticks(), QList<bool>({false, true, true}));
    EXPECT_TRUE(datosEnabled(*window));
    // Only the ticked columns are offered for sums.
    EXPECT_EQ(window->liSumatoriosColumnas->captions(),
              QStringList({QStringLiteral("Copias"), QStringLiteral("Total")}));

    // Another separator, chosen from the list: the header is read again with it.
    window->edSeparador->setEditText(QStringLiteral(";"));
    closeSeparatorList(*window);
    // With ";" the comma-separated header is one field named "Nombre,Copias,Total"; no tick is
    // remembered for it, so Datos is disabled.
    EXPECT_EQ(window->edColumnas->captions(), QStringList({QStringLiteral("Nombre,Copias,Total")}));
    EXPECT_FALSE(datosEnabled(*window));

    // A cancelled dialog changes nothing.
    fChosenFile.clear();
    emit window->edFichero->buttonClicked();
    // The empty answer leaves the box on the file chosen earlier.
    EXPECT_EQ(window->edFichero->text(), fFolder.filePath(QStringLiteral("ventas.csv")));
}

// Setting the box's text reads the header at once; the first tick enables Datos.
TEST_F(MainWindowFlow, TheDataPageFollowsTheTicksAndGenerarExcelFollowsThePage) {
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("ventas.csv"), kVentas));
    EXPECT_FALSE(datosEnabled(*window));
    tick(window->edColumnas, QStringLiteral("Copias"));
    EXPECT_TRUE(datosEnabled(*window));

    // Opening Datos opens clDatos with the three rows, and the grid holds only the ticked column,
    // so Copias is column 0.
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    EXPECT_TRUE(window->btnExcel->isEnabled());
    ASSERT_TRUE(window->clDatos().isOpen());
    EXPECT_EQ(window->clDatos().rowCount(), 3);
    EXPECT_EQ(window->view->model()->rowCount(), 3);
    EXPECT_EQ(window->view->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Copias"));

    window->cxPageControl1->setCurrentWidget(window->tabSumarFilas);
    // Generar Excel is enabled only while Datos is the current page.
    EXPECT_FALSE(window->btnExcel->isEnabled());
    // A change of ticks closes the table; the last tick gone, "Datos" closes too.
    tick(window->edColumnas, QStringLiteral("Copias"), false);
    EXPECT_FALSE(window->clDatos().isOpen());
    EXPECT_FALSE(datosEnabled(*window));
    // The window is expected back on the configuration tab, not on the sums tab it was left on.
    EXPECT_EQ(window->cxPageControl1->currentWidget(), window->tabConfiguracion);
}

// A column without a name and names that repeat (as the sheet's field names see them) are
// columns like any other: ticked, loaded, summed and remembered under names of their own,
// and the converter, reading what the window stored, writes the same cells.
TEST_F(MainWindowFlow, BlankAndRepeatedColumnNamesAreImportedAsTheConverterDoes) {
    // Stored before the window opens, under the names the window gives the second and third
    // columns.
    fConfig->WriteString(QStringLiteral("Sumatorios"), QStringLiteral("Suma"),
                         QStringLiteral("Total B-N (2),Columna 3"));
    auto window = openWindow();
    // The third header field is empty and the first two differ only by "/" against "-"; the
    // expected captions give the blank "Columna 3" and the second "Total B-N (2)".
    window->edFichero->setText(
        writeCsv(QStringLiteral("dup.csv"), "Total B/N,Total B-N,\n1,2,3\n4,5,6\n"));
    EXPECT_EQ(window->edColumnas->captions(),
              (QStringList{"Total B/N", "Total B-N (2)", "Columna 3"}));
    for (const QString& caption : window->edColumnas->captions())
        tick(window->edColumnas, caption);
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    EXPECT_EQ(window->clDatos().rowCount(), 2);
    // The click must show no message for either odd name.
    QTest::mouseClick(window->btnExcel, Qt::LeftButton);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty())
        << QtMessagePresenter::shownBoxes().join(u'\n').toStdString();
    const QString fromWindow = QDir(workbookFolder()).filePath(QStringLiteral("dup.xlsx"));
    ASSERT_EQ(fOpened, QStringList({fromWindow}));
    // Closing and then destroying the window makes sure its choices are in Config.ini before the
    // section is read and the converter runs on it.
    window->close();
    window.reset();

    // Remembered under their new names; no key without a name.
    const QStringList stored = fConfig->ReadSection(QStringLiteral("Columnas"));
    EXPECT_EQ(stored, (QStringList{"Total B/N", "Total B-N (2)", "Columna 3"}));

    // The converter reads the same Config.ini (-c) and writes another workbook (-o); -q is passed,
    // and a non-zero exit prints its error output.
    const QString fromConverter = fFolder.filePath(QStringLiteral("convertido.xlsx"));
    const test::ConverterRun run =
        test::RunConverter({"-c", fConfig->fileName(), "-o", fromConverter, "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const test::XlsxContent windowSheet = test::ReadXlsx(fromWindow);
    const test::XlsxContent converter = test::ReadXlsx(fromConverter);
    // D is the sum column after the three data columns; B2+C2 adds the second and third columns in
    // row 2 (2 + 3).
    ASSERT_NE(windowSheet.cell(QStringLiteral("D2")), nullptr);
    EXPECT_EQ(windowSheet.cell(QStringLiteral("C1"))->value, QStringLiteral("Columna 3"));
    EXPECT_EQ(windowSheet.cell(QStringLiteral("D2"))->formula, QStringLiteral("B2+C2"));
    // Same number of cells, then each cell, traced by its reference, must match in value, type and
    // formula.
    ASSERT_EQ(windowSheet.cells.size(), converter.cells.size());
    for (const auto& [reference, cell] : windowSheet.cells) {
        SCOPED_TRACE(reference.toStdString());
        const test::XlsxCell* same = converter.cell(reference);
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->value, cell.value);
        EXPECT_EQ(same->type, cell.type);
        EXPECT_EQ(same->formula, cell.formula);
    }
}

// A file named on the command line or dropped on the window is chosen as if picked in the
// file box, its remembered ticks with it; anything else is told and changes nothing.
TEST_F(MainWindowFlow, AFileOpenedOrDroppedIsChosenAsIfPickedInTheFileBox) {
    // Both files have a Copias column at different places, so the same key ticks {false, true} for
    // the first and {true, false} for the second.
    fConfig->WriteString(QStringLiteral("Columnas"), QStringLiteral("Copias"),
                         QStringLiteral("True"));
    auto window = openWindow();
    const QString first = writeCsv(QStringLiteral("primero.csv"), "Nombre,Copias\nAna,3\n");
    const QString second = writeCsv(QStringLiteral("segundo.csv"), "Copias,Total\n4,5\n");
    const QString pipe = fFolder.filePath(QStringLiteral("tuberia.csv"));
    // POSIX mkfifo returns 0 once the named pipe exists.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);

    // The path given directly, as from the command line, without the dialog.
    window->OpenCsvFile(first);
    EXPECT_EQ(window->edFichero->text(), first);
    EXPECT_EQ(window->edColumnas->captions(), (QStringList{"Nombre", "Copias"}));
    EXPECT_EQ(window->edColumnas->ticks(), (QList<bool>{false, true}));
    EXPECT_TRUE(datosEnabled(*window));

    // Each refusal must throw an Error whose message holds the fragment and must leave the file
    // box on the first file.
    const struct {
        const char* name;
        QString path;
        const char* reason;
    } refused[] = {
        {"missing", fFolder.filePath(QStringLiteral("no-esta.csv")), "No existe el fichero CSV"},
        {"folder", fFolder.path(), "es una carpeta, no un fichero CSV"},
        {"named pipe", pipe, "tubería con nombre"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            window->OpenCsvFile(c.path);
            // Reached only if OpenCsvFile returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.reason)))
                << error.message().toStdString();
        }
        EXPECT_EQ(window->edFichero->text(), first);
    }

    // Drops: the cursor accepts one local file only; a drop of it chooses it.
    auto drop = [&](const QList<QUrl>& urls, const QString& text = {}) {
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        return true;
    };
    const QUrl secondUrl = QUrl::fromLocalFile(second);
    // Two files, a folder, a web address and plain text are each refused at drag-enter; only the
    // single local file is accepted.
    EXPECT_FALSE(drop({secondUrl, QUrl::fromLocalFile(first)}));
    EXPECT_FALSE(drop({QUrl::fromLocalFile(fFolder.path())}));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/datos.csv"))}));
    EXPECT_FALSE(drop({}, second));
    EXPECT_EQ(window->edFichero->text(), first);
    EXPECT_TRUE(drop({secondUrl}));
    EXPECT_EQ(window->edFichero->text(), second);
    // The remembered Copias tick follows the second file's columns.
    EXPECT_EQ(window->edColumnas->ticks(), (QList<bool>{true, false}));
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty())
        << QtMessagePresenter::shownBoxes().join(u'\n').toStdString();
}

// The sum adds Copias and Total.
TEST_F(MainWindowFlow, TheWorkbookHoldsTheGridsRowsColumnsAndSums) {
    fConfig->WriteString(QStringLiteral("Sumatorios"), QStringLiteral("Suma"),
                         QStringLiteral("Copias,Total"));
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("ventas.csv"), kVentas));
    for (const char* caption : {"Nombre", "Copias", "Total"})
        tick(window->edColumnas, QString::fromLatin1(caption));
    window->cxPageControl1->setCurrentWidget(window->tabDatos);

    // The user sorts by Copias, largest first, drags Total before Nombre, hides Nombre.
    window->view->cycleSort(1);
    window->view->cycleSort(1);
    QHeaderView* titles = window->view->horizontalHeader();
    // Logical column 2 (Total) moves to visual place 0 and Nombre is hidden, so visibleColumns
    // gives logical indexes in visual order: {2, 1}.
    titles->moveSection(titles->visualIndex(2), 0);
    window->view->hideColumn(0);
    EXPECT_EQ(window->view->visibleColumns(), std::vector<int>({2, 1}));

    QTest::mouseClick(window->btnExcel, Qt::LeftButton);
    const QString workbook = QDir(workbookFolder()).filePath(QStringLiteral("ventas.xlsx"));
    ASSERT_EQ(fOpened, QStringList({workbook}));
    const test::XlsxContent sheet = test::ReadXlsx(workbook);
    auto text = [&](const char* reference) {
        const test::XlsxCell* cell = sheet.cell(QString::fromLatin1(reference));
        return cell ? cell->value : QStringLiteral("<none>");
    };
    // Sheet columns follow the visible order, A Total and B Copias, with the sum right after them
    // in C; D stays empty because Nombre is hidden.
    EXPECT_EQ(text("A1"), QStringLiteral("Total"));
    EXPECT_EQ(text("B1"), QStringLiteral("Copias"));
    EXPECT_EQ(text("C1"), QStringLiteral("Suma"));
    // Rows by Copias descending: Ana 12, Eva 7, Luis 3.
    EXPECT_EQ(text("B2"), QStringLiteral("12"));
    EXPECT_EQ(text("B3"), QStringLiteral("7"));
    EXPECT_EQ(text("B4"), QStringLiteral("3"));
    EXPECT_EQ(text("A3"), QStringLiteral("20"));
    // The sum's terms name the sheet columns where its columns went.
    ASSERT_NE(sheet.cell(QStringLiteral("C2")), nullptr);
    // Copias now sits in B and Total in A; for Ana the value is 12 + 340 = 352.
    EXPECT_EQ(sheet.cell(QStringLiteral("C2"))->formula, QStringLiteral("B2+A2"));
    EXPECT_EQ(text("C2"), QStringLiteral("352"));
    EXPECT_EQ(sheet.cell(QStringLiteral("A4")) != nullptr, true);
    EXPECT_EQ(sheet.cell(QStringLiteral("D1")), nullptr);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty())
        << QtMessagePresenter::shownBoxes().join(u'\n').toStdString();
}

// The opener fails, so one message must name the workbook's native path; the workbook is still
// written.
TEST_F(MainWindowFlow, AWorkbookNothingCanOpenIsNamedToTheUser) {
    fOpenerWorks = false;
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("ventas.csv"), kVentas));
    tick(window->edColumnas, QStringLiteral("Nombre"));
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    // Queued before the click because the box is shown during it.
    QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(window->btnExcel, Qt::LeftButton);
    ASSERT_EQ(QtMessagePresenter::shownBoxes().size(), 1);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().first().contains(
        QDir::toNativeSeparators(QDir(workbookFolder()).filePath(QStringLiteral("ventas.xlsx")))));
    EXPECT_TRUE(QFileInfo::exists(QDir(workbookFolder()).filePath(QStringLiteral("ventas.xlsx"))));
}

// Two windows on the same Config.ini: the first is closed so its choices are written, the second
// reads them at start.
TEST_F(MainWindowFlow, ChoicesComeBackOnTheNextStart) {
    const QString csv = writeCsv(QStringLiteral("ventas.csv"), "Nombre;Copias;Total\nAna;1;2\n");
    {
        auto window = openWindow();
        window->edFichero->setText(csv);
        window->edSeparador->setEditText(QStringLiteral(";"));
        closeSeparatorList(*window);
        tick(window->edColumnas, QStringLiteral("Total"));
        window->resize(700, 560);
        window->move(40, 30);
        EXPECT_TRUE(window->close());
    }
    auto window = openWindow();
    EXPECT_EQ(window->edFichero->text(), csv);
    EXPECT_EQ(window->edSeparador->currentText(), QStringLiteral(";"));
    EXPECT_EQ(window->edColumnas->ticks(), QList<bool>({false, false, true}));
    EXPECT_TRUE(datosEnabled(*window));
    // Only the size is checked, not the position.
    EXPECT_EQ(window->size(), QSize(700, 560));
}

TEST_F(MainWindowFlow, ConfigThatCannotBeWrittenAsksBeforeClosingWithoutIt) {
    // A Config.ini in a folder that does not exist cannot be written, even by root.
    fConfig = std::make_unique<platform::TIniFile>(
        fFolder.filePath(QStringLiteral("missing/Config.ini")));
    auto window = openWindow();

    // Answers are taken in order: Ok for the error about Config.ini, then No to the question, so
    // the close is refused. Shown boxes read "title|text".
    QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
    QtMessagePresenter::setNextAnswer(QMessageBox::No);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(QtMessagePresenter::shownBoxes().size(), 2);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes()[0].contains(QStringLiteral("Config.ini")));
    EXPECT_EQ(QtMessagePresenter::shownBoxes()[1],
              QStringLiteral("Consulta|¿Desea cerrar sin guardar la configuración?"));

    QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
    // With Yes the window closes although Config.ini is still not written.
    QtMessagePresenter::setNextAnswer(QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// Adds, ticks and deletes a sum with all three data columns ticked.
TEST_F(MainWindowFlow, SumsAreAddedTickedAndDeletedAsTheUserDoesIt) {
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("ventas.csv"), kVentas));
    for (const char* caption : {"Nombre", "Copias", "Total"})
        tick(window->edColumnas, QString::fromLatin1(caption));
    window->cxPageControl1->setCurrentWidget(window->tabSumarFilas);

    // The input dialog is modal: the user types the name and accepts it.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("Nueva Columna"));
        edit->setText(QStringLiteral("Total color"));
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Aceptar"))
                button->click();
    });
    // Returns after the dialog is accepted, so the new sum is already listed.
    QTest::mouseClick(window->cxButton1, Qt::LeftButton);
    ASSERT_EQ(window->liSumatorios->count(), 1);
    EXPECT_EQ(window->liSumatorios->currentItem()->text(), QStringLiteral("Total color"));
    EXPECT_TRUE(window->btnSumatoriosEliminar->isEnabled());
    EXPECT_TRUE(window->liSumatoriosColumnas->isVisible());
    EXPECT_EQ(window->liSumatoriosColumnas->ticks(), QList<bool>({false, false, false}));

    tick(window->liSumatoriosColumnas, QStringLiteral("Total"));
    tick(window->liSumatoriosColumnas, QStringLiteral("Copias"));
    // Stored as "Copias,Total", in column order, though Total was ticked first.
    EXPECT_EQ(fConfig->ReadString(QStringLiteral("Sumatorios"), QStringLiteral("Total color"), {}),
              QStringLiteral("Copias,Total"));

    // No keeps the sum; Yes then deletes it and empties the section; both clicks show the same
    // question.
    QtMessagePresenter::setNextAnswer(QMessageBox::No);
    QTest::mouseClick(window->btnSumatoriosEliminar, Qt::LeftButton);
    EXPECT_EQ(window->liSumatorios->count(), 1);
    QtMessagePresenter::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(window->btnSumatoriosEliminar, Qt::LeftButton);
    EXPECT_EQ(window->liSumatorios->count(), 0);
    EXPECT_FALSE(window->btnSumatoriosEliminar->isEnabled());
    EXPECT_TRUE(fConfig->ReadSection(QStringLiteral("Sumatorios")).isEmpty());
    EXPECT_EQ(
        QtMessagePresenter::shownBoxes(),
        QStringList(2, QStringLiteral("Consulta|¿Desea eliminar el sumatorio seleccionado?")));
}

// A file long enough that loading it takes many turns of the event loop.
QByteArray LongCsv(int rows) {
    // Each row looks like "Fila 12,12,1": Nombre numbers the row, Copias is i % 97, Total is 1.
    // The reserve is only a size estimate.
    QByteArray csv = "Nombre,Copias,Total\n";
    csv.reserve(rows * 16);
    for (int i = 0; i < rows; ++i)
        csv += "Fila " + QByteArray::number(i) + "," + QByteArray::number(i % 97) + ",1\n";
    return csv;
}

TEST_F(MainWindowFlow, ALongFileShowsItsFirstRowsAtOnceAndTheRestLoadBehindThem) {
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("larga.csv"), LongCsv(600000)));
    tick(window->edColumnas, QStringLiteral("Nombre"));
    tick(window->edColumnas, QStringLiteral("Copias"));

    // The page shows the first rows at once, with the load's bar under them and no
    // window in the way: the user may look and arrange the columns meanwhile.
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    // Just after the page opens, part of the rows are in the grid and the rest still load, with no
    // modal progress dialog and the bar panel showing.
    ASSERT_TRUE(window->isLoadingData());
    QAbstractItemModel* rows = window->view->model();
    EXPECT_GT(rows->rowCount(), 100);
    EXPECT_LT(rows->rowCount(), 600000);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Fila 0"));
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    EXPECT_FALSE(window->pnCarga->isHidden());
    EXPECT_FALSE(window->pbCarga->accessibleName().isEmpty());
    // Changes made during the load; the checks after it expect column 1 still hidden and row 5
    // still current.
    window->view->hideColumn(1);
    window->view->selectRow(5);

    // A zero-interval timer samples the bar on each turn of the event loop; a value above 0 shows
    // it moved.
    int highestBar = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout,
                     [&] { highestBar = std::max(highestBar, window->pbCarga->value()); });
    watcher.start(0);
    // qWaitFor keeps processing events, which lets the load continue, for up to 60 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingData(); }, 60000));
    watcher.stop();
    EXPECT_GT(highestBar, 0);
    // Every row, the columns as the user left them, the selection where it was.
    EXPECT_EQ(window->clDatos().rowCount(), 600000);
    EXPECT_EQ(rows->rowCount(), 600000);
    EXPECT_EQ(rows->index(599999, 0).data().toString(), QStringLiteral("Fila 599999"));
    EXPECT_EQ(window->view->visibleColumns(), std::vector<int>{0});
    EXPECT_EQ(window->view->currentIndex().row(), 5);
    EXPECT_TRUE(window->pnCarga->isHidden());
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty());

    // A filter asked for while the rows load waits for the last of them.
    window->cxPageControl1->setCurrentWidget(window->tabConfiguracion);
    tick(window->edColumnas, QStringLiteral("Total"));
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    ASSERT_TRUE(window->isLoadingData());
    // Asked for mid-load, the filter finishes the load first, so loading is over when the call
    // returns and one row matches.
    window->view->filterByText(0, QStringLiteral("Fila 599999"));
    EXPECT_FALSE(window->isLoadingData());
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Fila 599999"));

    // The load cancelled from the page: nothing half-loaded stays.
    window->cxPageControl1->setCurrentWidget(window->tabConfiguracion);
    tick(window->edColumnas, QStringLiteral("Total"), false);
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    ASSERT_TRUE(window->isLoadingData());
    // Cancelling closes clDatos, empties the grid and goes back to the configuration tab.
    QTest::mouseClick(window->btnCancelarCarga, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingData(); }, 60000));
    EXPECT_FALSE(window->clDatos().isOpen());
    EXPECT_EQ(window->view->model()->rowCount(), 0);
    EXPECT_EQ(window->cxPageControl1->currentWidget(), window->tabConfiguracion);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty());

    // A change of columns while the rows load stops the load; the next visit loads anew.
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    ASSERT_TRUE(window->isLoadingData());
    // Leaving mid-load and changing the ticks stops the load; the next visit loads all 600000 rows
    // with the three ticked fields.
    window->cxPageControl1->setCurrentWidget(window->tabConfiguracion);
    tick(window->edColumnas, QStringLiteral("Total"));
    EXPECT_FALSE(window->isLoadingData());
    EXPECT_FALSE(window->clDatos().isOpen());
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingData(); }, 60000));
    EXPECT_EQ(window->clDatos().rowCount(), 600000);
    EXPECT_EQ(window->clDatos().fieldCount(), 3);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty());
}

// The click mid-load finishes the load before writing: row 1 is the header, so 30000 rows end at
// A30001 with "Fila 29999" and A30002 is empty.
TEST_F(MainWindowFlow, GenerarExcelWhileTheRowsLoadWaitsForTheLastOfThem) {
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("media.csv"), LongCsv(30000)));
    tick(window->edColumnas, QStringLiteral("Nombre"));
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    ASSERT_TRUE(window->isLoadingData());
    QTest::mouseClick(window->btnExcel, Qt::LeftButton);

    EXPECT_FALSE(window->isLoadingData());
    const QString workbook = QDir(workbookFolder()).filePath(QStringLiteral("media.xlsx"));
    ASSERT_EQ(fOpened, QStringList({workbook}));
    const test::XlsxContent sheet = test::ReadXlsx(workbook);
    ASSERT_NE(sheet.cell(QStringLiteral("A30001")), nullptr);
    EXPECT_EQ(sheet.cell(QStringLiteral("A30001"))->value, QStringLiteral("Fila 29999"));
    EXPECT_EQ(sheet.cell(QStringLiteral("A30002")), nullptr);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty());
}

// Runs twice: once closing while rows load, once closing while the workbook is written.
TEST_F(MainWindowFlow, ClosingDuringALoadOrAGenerationStopsItAndSavesTheChoicesWhole) {
    for (const bool generating : {false, true}) {
        SCOPED_TRACE(generating ? "Generar Excel" : "loading");
        auto window = openWindow();
        const QString csv = writeCsv(QStringLiteral("larga.csv"), LongCsv(200000));
        window->edFichero->setText(csv);
        tick(window->edColumnas, QStringLiteral("Copias"));
        window->cxPageControl1->setCurrentWidget(window->tabDatos);
        if (generating)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingData(); }, 60000));
        else
            ASSERT_TRUE(window->isLoadingData());

        // What a logout or a quit does while the work runs: the window is asked to close.
        bool closed = false;
        bool jobRanAtClose = false;
        QTimer closer;
        // Closes once the job's gauge is above 0, and records IsJobRunning at that moment to show
        // that the close came mid-job.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            const int gauge =
                generating ? (ekEntornoDlgProcess_ ? ekEntornoDlgProcess_->Gauge1->value() : 0)
                           : window->pbCarga->value();
            if (!closed && gauge > 0) {
                jobRanAtClose = IsJobRunning();
                closed = window->close();
            }
        });
        closer.start(0);
        // The test relies on the generation turning the event loop, so the closer fires before
        // this click returns.
        if (generating)
            QTest::mouseClick(window->btnExcel, Qt::LeftButton);
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 60000));
        closer.stop();

        EXPECT_TRUE(jobRanAtClose);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(IsJobRunning());
        EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
        if (generating) {
            // Nothing half-written is left, and nothing was opened.
            EXPECT_TRUE(fOpened.isEmpty());
            // Hidden files count too: no partial workbook may stay in the folder.
            EXPECT_TRUE(QDir(workbookFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        } else {
            EXPECT_FALSE(window->clDatos().isOpen());
        }
        // The file path and the Copias tick are saved whole in both cases.
        EXPECT_EQ(fConfig->ReadString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), {}), csv);
        EXPECT_EQ(fConfig->ReadString(QStringLiteral("Columnas"), QStringLiteral("Copias"), {}),
                  QStringLiteral("True"));
        EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty());
    }
}

// Ana's note spans two lines inside quotes; Luis's line has four fields against a three-field
// header; amounts use "." for thousands and "," for decimals.
TEST_F(MainWindowFlow, WhatLoadingFindsIsToldOnceAndMultiLineValuesShowOnOneLine) {
    auto window = openWindow();
    window->edFichero->setText(writeCsv(QStringLiteral("notas.csv"),
                                        "Nombre,Nota,Importe\n"
                                        "Ana,\"dos\nl\xc3\xadneas\",1.000\n"
                                        "Luis,corta,\"2,5\",sobra\n"));
    for (const char* caption : {"Nombre", "Nota", "Importe"})
        tick(window->edColumnas, QString::fromLatin1(caption));
    // Queued before the page opens because the one box about the extra field is shown while
    // loading.
    QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
    window->cxPageControl1->setCurrentWidget(window->tabDatos);

    ASSERT_EQ(window->clDatos().rowCount(), 2);
    QAbstractItemModel* rows = window->view->model();
    // The line break inside the value is shown as U+21B5.
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("dos\u21B5líneas"));
    // The amounts are read with the comma as their mark: 1.000 is a thousand.
    window->view->sortBy(2, SortDirection::Ascending);
    // Luis's 2,5 sorts before Ana's 1.000, which is read as 1000.
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Luis"));
    // One message, naming the line with a field more than the header.
    ASSERT_EQ(QtMessagePresenter::shownBoxes().size(), 1);
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().first().contains(u'4'))
        << QtMessagePresenter::shownBoxes().first().toStdString();
}

// Escape in the file box must leave the main window open.
TEST_F(MainWindowFlow, EscapeDoesNotCloseTheMainWindow) {
    auto window = openWindow();
    QTest::keyClick(window->edFichero, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
}

// The CSV file cannot be read just now (gone, on a drive not plugged in, a folder in
// its place, empty while another program rewrites it): opening and closing the
// window, changing nothing, keeps the ticks remembered for it.
TEST_F(MainWindowFlow, ClosingWithoutAFileReadKeepsTheRememberedTicks) {
    const QString folder = fFolder.filePath(QStringLiteral("carpeta.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"file gone", fFolder.filePath(QStringLiteral("borrado.csv"))},
        {"drive not plugged in", QStringLiteral("/media/usb-que-no-esta/ventas.csv")},
        {"a folder in its place", folder},
        {"empty file", writeCsv(QStringLiteral("vacio.csv"), "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written raw, then compared byte for byte after a close that changes nothing.
        const QByteArray config = "[Fichero]\nRuta=" + c.path.toUtf8() +
                                  "\nSeparador=;\n\n[Columnas]\nNombre=True\nCopias=False\n"
                                  "Total=True\n";
        test::WriteTestFile(fFolder.path(), QStringLiteral("Config.ini"), config);
        {
            auto window = openWindow();
            // The file cannot be read, so no columns are listed, yet the ticks stored for it must
            // survive.
            EXPECT_EQ(window->edColumnas->count(), 0);
            EXPECT_TRUE(window->close());
        }
        EXPECT_EQ(test::ReadTestFile(fConfig->fileName()), config);
        EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty())
            << QtMessagePresenter::shownBoxes().join(u'\n').toStdString();
    }
}

// "Ruta" written relative to Config.ini's folder, as the converter takes it, whatever
// folder the program was started from; it is stored back as it was written.
TEST_F(MainWindowFlow, ARelativePathIsTakenFromConfigIniFolder) {
    // Ruta is relative, and the current folder is moved elsewhere, so only a path taken from
    // Config.ini's folder finds the file.
    ASSERT_TRUE(QDir().mkpath(fFolder.filePath(QStringLiteral("datos"))));
    test::WriteTestFile(fFolder.filePath(QStringLiteral("datos")), QStringLiteral("ventas.csv"),
                        kVentas);
    const QByteArray config =
        "[Fichero]\nRuta=datos/ventas.csv\nSeparador=,\n\n[Columnas]\nCopias=True\n";
    test::WriteTestFile(fFolder.path(), QStringLiteral("Config.ini"), config);
    QTemporaryDir elsewhere;
    const QString startFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    {
        auto window = openWindow();
        // The box shows the path as written, not resolved, and the three rows load from
        // datos/ventas.csv.
        EXPECT_EQ(window->edFichero->text(), QStringLiteral("datos/ventas.csv"));
        EXPECT_EQ(window->edColumnas->captions(), QStringList({"Nombre", "Copias", "Total"}));
        EXPECT_EQ(window->edColumnas->ticks(), QList<bool>({false, true, false}));
        window->cxPageControl1->setCurrentWidget(window->tabDatos);
        ASSERT_TRUE(window->clDatos().isOpen());
        EXPECT_EQ(window->clDatos().rowCount(), 3);
        EXPECT_TRUE(window->close());
    }
    QDir::setCurrent(startFolder);
    EXPECT_EQ(fConfig->ReadString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), {}),
              QStringLiteral("datos/ventas.csv"));
    EXPECT_EQ(fConfig->ReadString(QStringLiteral("Columnas"), QStringLiteral("Copias"), {}),
              QStringLiteral("True"));
    EXPECT_TRUE(QtMessagePresenter::shownBoxes().isEmpty())
        << QtMessagePresenter::shownBoxes().join(u'\n').toStdString();
}

// A device or a named pipe is never read (a pipe would hold the window up for ever)
// and is told as what it is, not as a missing file.
TEST_F(MainWindowFlow, ADeviceOrAPipeAsTheFileIsToldForWhatItIs) {
    // A character device and a named pipe, each with the kind its message must name.
    const QString pipe = fFolder.filePath(QStringLiteral("tuberia.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const struct {
        const char* name;
        QString path;
        const char* kind;
    } cases[] = {
        {"device", QStringLiteral("/dev/zero"), "(es un dispositivo)"},
        {"named pipe", pipe, "(es una tubería con nombre (FIFO))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each box must start with "Error|«path» no es un fichero normal" plus the kind.
        const QString expected = QStringLiteral("Error|«%1» no es un fichero normal %2")
                                     .arg(c.path, QString::fromUtf8(c.kind));
        // Cleared per case, since the counts below start from this case's first box.
        QtMessagePresenter::shownBoxes().clear();
        // Written before the window opens, so the check at startup shows the first box.
        fConfig->WriteString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), c.path);
        QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
        auto window = openWindow();
        ASSERT_EQ(QtMessagePresenter::shownBoxes().size(), 1);
        EXPECT_TRUE(QtMessagePresenter::shownBoxes()[0].startsWith(expected))
            << QtMessagePresenter::shownBoxes()[0].toStdString();
        EXPECT_EQ(window->edColumnas->count(), 0);
        EXPECT_FALSE(datosEnabled(*window));

        // Typed or chosen, the same.
        window->edFichero->clear();
        QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
        window->edFichero->setText(c.path);
        QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
        fChosenFile = c.path;
        window->edFichero->clear();
        emit window->edFichero->buttonClicked();
        ASSERT_EQ(QtMessagePresenter::shownBoxes().size(), 3);
        EXPECT_TRUE(QtMessagePresenter::shownBoxes()[1].startsWith(expected));
        EXPECT_TRUE(QtMessagePresenter::shownBoxes()[2].startsWith(expected));
        // The refused path is not kept in the box.
        EXPECT_EQ(window->edFichero->text(), QString());
    }
    // After both cases the pipe is still a FIFO.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// An Error thrown from a timer slot must be shown as "Error|Algo ha fallado", and the test goes on
// to its check; the 50 ms wait lets the timer fire.
TEST_F(MainWindowFlow, AnExceptionLeavingAnEventHandlerIsShownAndTheProgramGoesOn) {
    QObject target;
    QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
    QTimer::singleShot(0, &target, [] { throw Error(QStringLiteral("Algo ha fallado")); });
    QTest::qWait(50);
    EXPECT_EQ(QtMessagePresenter::shownBoxes(),
              QStringList({QStringLiteral("Error|Algo ha fallado")}));
}

} // namespace
