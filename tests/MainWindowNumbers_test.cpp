// The window and the converter read the same file with the same Config.ini alike:
// each case is converted by the real tabulix-convert and generated from the main
// window offscreen, in the case's locale, and the two workbooks must hold the same
// cells, among them the values the file means.
#include "conversion/fMain.h"
#include "platform/IniFile.h"
#include "support/ConverterProgram.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestFiles.h"
#include "support/TestProgram.h"
#include "support/XlsxReader.h"
#include "widgets/ControlsGui.h"
#include "widgets/MessageBoxesGui.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabulix;
using widgets::QtMessagePresenter;

namespace {

// One cell the converted workbook must hold: its reference such as "B2", whether its type must be
// the numeric "n", and its expected text, compared as UTF-8.
struct MeantCell {
    const char* reference;
    bool number;
    const char* value;
};

// One scenario: the CSV bytes, the Config.ini settings that prepare writes, the locale both sides
// run in, the cells checked in the converter's workbook, and text the window's single message must
// contain.
struct NumbersCase {
    const char* name;
    QByteArray csv;
    const char* separator; // Config.ini's Separador
    const char* decimal;   // Config.ini's SeparadorDecimal
    const char* locale;    // LC_ALL of the conversion
    std::vector<MeantCell> cells;
    const char* windowTells;  // part of the window's message; nullptr: no message
    QStringList columns = {}; // the columns converted; empty: all
};

// Locale names passed as LC_ALL to both the converter process and the window; a case whose locale
// cannot be set on this machine is skipped by the test loop.
constexpr const char* kSpanish = "es_ES.UTF-8";
constexpr const char* kEnglish = "C.UTF-8";

// Worked expectations: in the first case "23.110" under Spanish with SeparadorDecimal auto must
// become the number 23.11, while the quoted "23.110" case must give 23110 and a message.
// "SeparadorDecimal still decides" reads the same file as the case before it, but with ",", so B2
// becomes 1925 instead of 1.925. In the doubles case the 16-digit card number stays text and the
// ratios keep all 17 significant digits.
std::vector<NumbersCase> Cases() {
    return {
        {"english statistics in Spanish",
         "Indicator\tBirths (thousands)\tRate\nSpain\t23.110\t3.25\nFrance\t28.980\t1.5\n",
         "TAB",
         "auto",
         kSpanish,
         {{"B2", true, "23.11"}, {"B3", true, "28.98"}, {"C3", true, "1.5"}},
         nullptr},
        {"spanish export in English",
         "Provincia;Viviendas;Población\nSoria;1.925;32.526.562\nTeruel;2.480;134.176\n",
         ";",
         "auto",
         kEnglish,
         {{"B2", true, "1925"}, {"B3", true, "2480"}, {"C2", true, "32526562"}},
         nullptr},
        {"unquoted values with the comma separator",
         "Station,Rain (mm),Snow (cm)\nSoria,23.110,1.925\nTeruel,28.980,2.500\n",
         ",",
         "auto",
         kSpanish,
         {{"B2", true, "23.11"}, {"C2", true, "1.925"}},
         nullptr},
        {"quoted values in Spanish: the locale, told",
         "Station,Rain (mm)\nSoria,\"23.110\"\nTeruel,\"28.980\"\n",
         ",",
         "auto",
         kSpanish,
         {{"B2", true, "23110"}, {"B3", true, "28980"}},
         "«23.110» se lee como 23110, no como 23,11. Si el separador decimal del fichero es «.», "
         "escriba SeparadorDecimal=. en la sección [Fichero] de Config.ini."},
        {"nothing tells in English: the point, told",
         "Año;Toneladas\n2022;1.925\n2023;2.480\n",
         ";",
         "auto",
         kEnglish,
         {{"B2", true, "1.925"}, {"B3", true, "2.48"}},
         "«1.925» se lee como 1,925, no como 1925. Si el separador decimal del fichero es «,», "
         "escriba SeparadorDecimal=, en la sección [Fichero] de Config.ini."},
        {"SeparadorDecimal still decides",
         "Año;Toneladas\n2022;1.925\n2023;2.480\n",
         ";",
         ",",
         kEnglish,
         {{"B2", true, "1925"}},
         nullptr},
        {"doubles written out in full",
         "Id,Card,Ratio\n1,4111111111111111,3.2260000000000004\n2,5500000000000004,"
         "0.30000000000000004\n",
         ",",
         "auto",
         kSpanish,
         {{"B2", false, "4111111111111111"},
          {"C2", true, "3.2260000000000004"},
          {"C3", true, "0.30000000000000004"}},
         nullptr},
        {"only the columns that do not tell, the others left out",
         "Country;Population (millions);Area (1000 km2);Growth (%)\nSpain;48.085;505.990;0.87\n"
         "France;68.170;551.695;0.25\n",
         ";",
         "auto",
         kSpanish,
         {{"A2", false, "Spain"}, {"B2", true, "48.085"}, {"C2", true, "505.99"}},
         nullptr,
         {"Country", "Population (millions)", "Area (1000 km2)"}},
        {"a semicolon file with a quoted header read with the comma",
         "\"YEAR\";\"JAN\";\"FEB\"\n2001;1.5;2.5\n2002;1.6;2.6\n",
         ",",
         "auto",
         kEnglish,
         {{"A1", false, "YEAR"}, {"B1", false, ";\"JAN\";\"FEB\""}, {"A2", false, "2001;1.5;2.5"}},
         "Con el separador «,» la cabecera da 2 columnas, pero con «;» ella y las primeras filas "
         "dan 3 columnas. Si ese es el separador del fichero, elija «;» como separador."},
    };
}

// SetUp installs fPresenter as the message presenter so generate can queue answers and read back
// the boxes shown; TearDown clears the queued answers and uninstalls it.
class MainWindowNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the temporary folder every path built below would be invalid, so the test stops
        // here.
        ASSERT_TRUE(fFolder.isValid());
        // Built from the temporary folder and handed to the window as services.software.
        fProgram = test::TestProgram(fFolder.path());
        platform::SetMessagePresenter(&fPresenter);
    }

    void TearDown() override {
        QtMessagePresenter::clearAnswers();
        platform::SetMessagePresenter(nullptr);
    }

    // The case's file and a Config.ini naming it, in a folder of their own.
    QString prepare(const NumbersCase& c, int index) {
        // Each case gets its own "case<index>" folder so files from different cases never mix;
        // "window" is made here because generate points workbookFolder at it.
        const QString folder = fFolder.filePath(QStringLiteral("case%1").arg(index));
        QDir().mkpath(folder + QStringLiteral("/window"));
        const QString csv = test::WriteTestFile(folder, QStringLiteral("datos.csv"), c.csv);
        // Both convert and generate read this same Config.ini, so they see identical Ruta,
        // Separador and SeparadorDecimal values.
        platform::TIniFile config(QDir(folder).filePath(QStringLiteral("Config.ini")));
        config.WriteString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), csv);
        config.WriteString(QStringLiteral("Fichero"), QStringLiteral("Separador"),
                           QString::fromLatin1(c.separator));
        config.WriteString(QStringLiteral("Fichero"), QStringLiteral("SeparadorDecimal"),
                           QString::fromLatin1(c.decimal));
        return folder;
    }

    // tabulix-convert with the case's columns, as configured; the workbook's path.
    static QString convert(const NumbersCase& c, const QString& folder) {
        const QString output = QDir(folder).filePath(QStringLiteral("convertido.xlsx"));
        // No named columns means --all-columns; otherwise the header names are joined with commas,
        // e.g. "Country,Population (millions),Area (1000 km2)", which leaves out Growth (%).
        const QStringList columns = c.columns.isEmpty()
                                        ? QStringList{"--all-columns"}
                                        : QStringList{"--columns", c.columns.join(u',')};
        // The locale goes only into the child process's environment, not into this test process.
        const test::ConverterRun run = test::RunConverter(
            QStringList{"-q", "-c", QDir(folder).filePath(QStringLiteral("Config.ini")), "-o",
                        output} +
                columns,
            test::EnvironmentWithLocale(c.locale));
        // A failed run is reported with the converter's stderr, but the path is still returned and
        // read by the caller.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return output;
    }

    // The window with the case's columns ticked, its page "Datos" shown and "Generar Excel"
    // pressed; the workbook's path, and what the window told in fTold.
    QString generate(const NumbersCase& c, const QString& folder) {
        // LC_ALL stays set while the window below is built and used, so it runs in the same locale
        // as the converter did.
        const test::ScopedEnvironmentVariable locale("LC_ALL", c.locale);
        platform::TIniFile config(QDir(folder).filePath(QStringLiteral("Config.ini")));
        QStringList opened;
        TMainServices services;
        services.config = &config;
        services.workbookFolder = QDir(folder).filePath(QStringLiteral("window"));
        services.software = &fProgram;
        // Records the path the window asks to open and reports success; the first recorded path is
        // the result, and it is empty when nothing was opened.
        services.openDocument = [&opened](const QString& path) {
            opened.append(path);
            return true;
        };
        TMain window(services);
        window.show();
        // Ticks the same columns that convert passes: those named by the case, or every item when
        // none are named.
        for (int i = 0; i < window.edColumnas->count(); ++i)
            if (c.columns.isEmpty() || c.columns.contains(window.edColumnas->item(i)->text()))
                window.edColumnas->item(i)->setCheckState(Qt::Checked);
        // Clears earlier boxes so fTold holds only what the Excel button produced; three Ok
        // answers are queued so up to three boxes get answered.
        QtMessagePresenter::clearAnswers();
        QtMessagePresenter::shownBoxes().clear();
        for (int i = 0; i < 3; ++i)
            QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
        window.cxPageControl1->setCurrentWidget(window.tabDatos);
        QTest::mouseClick(window.btnExcel, Qt::LeftButton);
        fTold = QtMessagePresenter::shownBoxes();
        return opened.value(0);
    }

    QTemporaryDir fFolder;
    tSoftware fProgram;
    widgets::QtMessagePresenter fPresenter;
    QStringList fTold;
};

// For each case: convert, generate, check the meant cells in the converter's workbook, then
// require the window's workbook to match it cell for cell, then check the message.
TEST_F(MainWindowNumbers, TheWindowAndTheConverterGiveTheCellsTheFileMeans) {
    const std::vector<NumbersCase> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const NumbersCase& c = cases[i];
        SCOPED_TRACE(c.name);
        if (!test::LocaleCanBeSet(c.locale))
            continue;
        const QString folder = prepare(c, int(i));
        const test::XlsxContent converted = test::ReadXlsx(convert(c, folder));
        const QString generated = generate(c, folder);
        // An empty path means the window opened no workbook; the messages it showed are printed to
        // explain why.
        ASSERT_FALSE(generated.isEmpty()) << fTold.join(u'\n').toStdString();
        const test::XlsxContent shown = test::ReadXlsx(generated);

        for (const MeantCell& meant : c.cells) {
            SCOPED_TRACE(meant.reference);
            // The meant cells are checked against the converter's output only; the window's
            // workbook is tied to them by the full comparison below.
            const test::XlsxCell* cell = converted.cell(QString::fromLatin1(meant.reference));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->value, QString::fromUtf8(meant.value));
            EXPECT_EQ(cell->type == QStringLiteral("n"), meant.number);
        }
        // Together with the lookup of each converted reference below, equal counts make the two
        // workbooks hold the same set of references.
        ASSERT_EQ(shown.cells.size(), converted.cells.size());
        for (const auto& [reference, cell] : converted.cells) {
            SCOPED_TRACE(reference.toStdString());
            const test::XlsxCell* same = shown.cell(reference);
            ASSERT_NE(same, nullptr);
            EXPECT_EQ(same->value, cell.value);
            // Only "numeric or not" is compared, so two different non-numeric type codes count as
            // alike.
            EXPECT_EQ(same->type == QStringLiteral("n"), cell.type == QStringLiteral("n"));
        }

        if (c.windowTells) {
            // Exactly one box is expected. For example, the quoted "23.110" read in Spanish
            // becomes 23110, and the window must say that it read it so.
            ASSERT_EQ(fTold.size(), 1) << fTold.join(u'\n').toStdString();
            EXPECT_TRUE(fTold.front().contains(QString::fromUtf8(c.windowTells)))
                << fTold.front().toStdString();
        } else {
            // Cases without windowTells must show no box at all.
            EXPECT_TRUE(fTold.isEmpty()) << fTold.join(u'\n').toStdString();
        }
    }
}

} // namespace
