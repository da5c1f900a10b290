/*
 * Tests the CSV-to-workbook conversion two ways: in process, through PlanConversion and
 * RunConversion over settings read from an INI file, and as the command-line converter run as a
 * child process. ConversionTest's SetUp gives each test a fresh temporary folder holding datos.csv
 * and a Config.ini that names it, ticks columns and defines two sums. A test may rewrite
 * Config.ini with config() before converting. Workbooks are read back with ReadXlsx and checked
 * cell by cell for value, type and formula. Failure cases check the message or exit code, and that
 * folder listings and input files are unchanged afterwards.
 */
#include "engine/CsvConversion.h"
#include "engine/SheetLimits.h"
#include "engine/SumColumns.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/ConverterProgram.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

using namespace tabulix;
using tabulix::test::FolderEntries;
using tabulix::test::ReadTestFile;
using tabulix::test::ReadXlsx;
using tabulix::test::WriteTestFile;

namespace {

// CRLF line ends, a non-ASCII header name, a leading-zero code and a quoted field holding the
// separator. Copias reads "3,5" and Total reads "1.5", so the two columns use different decimal
// marks.
const QByteArray kCsv = "Nombre,Copias,Total (B/N),Código\r\n"
                        "Ana,12,340,007\r\n"
                        "Luis,\"3,5\",1.5,X1\r\n";

// Fixture shared by the in-process tests and, through ConverterProgramTest, by the program tests.
// Every file it writes lives in fFolder.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The CSV is written first because Config.ini's Ruta needs its absolute path. Ticking
        // "nombre" in lower case while the header says "Nombre" relies on column names matching
        // without regard to case. Código=False keeps that column out, yet Suma still names it, and
        // Vacía has no terms.
        fCsv = WriteTestFile(fFolder.path(), QStringLiteral("datos.csv"), kCsv);
        config("[Fichero]\nRuta=" + fCsv.toUtf8() +
               "\nSeparador=,\n[Columnas]\nnombre=True\nCopias=True\nTotal (B/N)=True\n"
               "Código=False\n[Sumatorios]\nSuma=Copias,Total (B/N),Código\nVacía=\n");
    }
    // Overwrites Config.ini in place. convert() opens the file again on each call, so later
    // conversions see the new content.
    void config(const QByteArray& content) {
        fConfig = WriteTestFile(fFolder.path(), QStringLiteral("Config.ini"), content);
    }
    // An empty job leaves every choice to Config.ini, and each field a test sets on the job
    // overrides it. A failure surfaces as a thrown Error, which errorOf turns into its message.
    ConversionOutcome convert(const ConversionJob& job = {}) {
        platform::TIniFile ini(fConfig);
        return RunConversion(PlanConversion(job, ConversionSettings(ini)));
    }
    // Returns an empty string when the conversion succeeds, so callers test for a non-empty result
    // to prove it failed. Only Error is caught; anything else still fails the test.
    QString errorOf(const ConversionJob& job) {
        try {
            convert(job);
        } catch (const Error& error) {
            return error.message();
        }
        return {};
    }
    // The default output: the CSV's name with .xlsx, in the CSV's own folder, as
    // DefaultWorkbookPath builds it.
    QString output() const { return fFolder.filePath(QStringLiteral("datos.xlsx")); }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed, so tests
    // never see each other's files.
    QTemporaryDir fFolder;
    QString fCsv;
    QString fConfig;
};

TEST_F(ConversionTest, ConfigIniDecidesFileColumnsAndSums) {
    // Snapshot taken before converting, so the test can show the conversion only reads Config.ini.
    const QByteArray configBefore = ReadTestFile(fConfig);
    const ConversionOutcome outcome = convert();
    EXPECT_EQ(outcome.outputPath, output());
    // The header row is not counted: kCsv has three lines and two data rows.
    EXPECT_EQ(outcome.dataRows, 2);

    const test::XlsxContent sheet = ReadXlsx(output());
    // Data columns keep the CSV's order, and the sums follow in Config.ini's order. Código is
    // dropped because it is not ticked.
    const QStringList header = {"Nombre", "Copias", "Total (B/N)", "Suma", "Vacía"};
    for (int column = 0; column < header.size(); ++column)
        EXPECT_EQ(sheet.cell(QChar(u'A' + column) + QStringLiteral("1"))->value, header[column]);
    EXPECT_EQ(sheet.cell(QStringLiteral("E1"))->value, QStringLiteral("Vacía"));
    EXPECT_EQ(sheet.cell(QStringLiteral("F1")), nullptr); // Código is not ticked
    // Código has no field, so it is left out of the sum.
    EXPECT_EQ(sheet.cell(QStringLiteral("D3"))->formula, QStringLiteral("B3+C3"));
    // The value 5 holds only if B3 "3,5" reads as 3.5 and C3 "1.5" as 1.5. Each column therefore
    // settles its own decimal mark.
    EXPECT_EQ(sheet.cell(QStringLiteral("D3"))->value, QStringLiteral("5"));
    EXPECT_EQ(sheet.cell(QStringLiteral("A3"))->value, QStringLiteral("Luis"));
    // A sum with no terms leaves its data cells empty, with neither a value nor a formula.
    EXPECT_EQ(sheet.cell(QStringLiteral("E2")), nullptr);

    EXPECT_EQ(ReadTestFile(fConfig), configBefore); // only read
}

// A long file is written as its first rows read its columns; values late in the file
// that read a column otherwise still decide it, as in a file read whole: each column
// here is overturned by its last row whatever the locale's mark and date order.
TEST_F(ConversionTest, LateValuesDecideHowLongFilesAreRead) {
    // 69,999 rows come from the loop and one from the final line, giving 70,000 data rows.
    constexpr int kRows = 70000;
    constexpr int kLongLine = 66000; // past the first rows
    QByteArray csv = "punto;coma;dia;mes;texto\n";
    for (int row = 1; row < kRows; ++row)
        csv += row == kLongLine ? "1.000;1.000;01/02/2020;01/02/2020;01/02/2020;sobra\n"
                                : "1.000;1.000;01/02/2020;01/02/2020;01/02/2020\n";
    // Trace for each column: "2.5" makes the dot the decimal mark, so 1.000 is 1. "2,5" makes the
    // comma the decimal mark, so 1.000 is 1000. 25/12 forces day first, and 12/25 forces month
    // first. "sin fecha" turns texto into text, so its dates stay strings.
    csv += "2.5;2,5;25/12/2020;12/25/2020;sin fecha\n";
    ConversionJob job;
    job.csvPath = WriteTestFile(fFolder.path(), QStringLiteral("largo.csv"), csv);
    job.separatorText = QStringLiteral(";");
    job.allColumns = true;
    const ConversionOutcome outcome = convert(job);
    EXPECT_EQ(outcome.dataRows, kRows);
    EXPECT_EQ(outcome.warnings.longLines, 1);
    EXPECT_EQ(outcome.warnings.firstLongLine, kLongLine + 1);

    const test::XlsxContent sheet = ReadXlsx(outcome.outputPath);
    // Expected cell, XLSX cell type ("n" for a number, inlineStr for text) and stored value for
    // the first data row.
    const struct {
        const char* cell;
        const char* type;
        const char* value;
    } expected[] = {
        {"A2", "n", "1"},
        {"B2", "n", "1000"},
        {"C2", "n", "43862"}, // 1 Feb 2020
        {"D2", "n", "43832"}, // 2 Jan 2020
        {"E2", "inlineStr", "01/02/2020"},
    };
    for (const auto& want : expected) {
        // Labels any failure with the cell being checked.
        SCOPED_TRACE(want.cell);
        const test::XlsxCell* cell = sheet.cell(QString::fromLatin1(want.cell));
        // ASSERT ends the test here, so a missing cell is never dereferenced.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->type, QString::fromLatin1(want.type));
        EXPECT_EQ(cell->value, QString::fromLatin1(want.value));
    }
}

// A long file whose converted column reads either way takes the mark the columns left
// out tell, as a short one does.
TEST_F(ConversionTest, ColumnsLeftOutStillTellALongFilesMark) {
    // "1.000" alone could read as 1 or 1000. Only "2,5" in the column left out settles that the
    // comma is the decimal mark, which makes it 1000.
    QByteArray csv = "convertida;fuera\n";
    for (int row = 0; row < 70000; ++row)
        csv += "1.000;2,5\n";
    ConversionJob job;
    job.csvPath = WriteTestFile(fFolder.path(), QStringLiteral("largo.csv"), csv);
    job.separatorText = QStringLiteral(";");
    job.columns = QStringList{QStringLiteral("convertida")};
    const ConversionOutcome outcome = convert(job);
    const test::XlsxContent sheet = ReadXlsx(outcome.outputPath);
    EXPECT_EQ(sheet.cell(QStringLiteral("A2"))->value, QStringLiteral("1000"));
    // Row 70001 is the last data row (70,000 rows below the header). The late rows are converted
    // with the same reading as the first.
    EXPECT_EQ(sheet.cell(QStringLiteral("A70001"))->value, QStringLiteral("1000"));
}

TEST_F(ConversionTest, OptionsOverrideConfigIni) {
    const QString other =
        WriteTestFile(fFolder.path(), QStringLiteral("otro.txt"), "a;Código\n1;007\n");
    ConversionJob job;
    job.csvPath = other;
    job.separatorText = QStringLiteral(";");
    // An upper-case ASCII-and-accented name still picks "Código", so the match ignores case beyond
    // ASCII.
    job.columns = QStringList{QStringLiteral("CÓDIGO")};
    job.outputPath = fFolder.filePath(QStringLiteral("salida.xlsx"));
    // The returned path is the requested one, not the one derived from the CSV.
    EXPECT_EQ(convert(job).outputPath, *job.outputPath);
    const test::XlsxContent sheet = ReadXlsx(*job.outputPath);
    EXPECT_EQ(sheet.cell(QStringLiteral("A1"))->value, QStringLiteral("Código"));
    // The leading zeros survive the conversion.
    EXPECT_EQ(sheet.cell(QStringLiteral("A2"))->value, QStringLiteral("007"));

    ConversionJob all;
    // With only allColumns set, the CSV, separator and sums still come from Config.ini. Código
    // appears even though Config.ini leaves it unticked.
    all.allColumns = true;
    convert(all);
    EXPECT_EQ(ReadXlsx(output()).cell(QStringLiteral("D1"))->value, QStringLiteral("Código"));
    // Only the last extension is replaced; dots in folder names and earlier in the file name are
    // kept.
    EXPECT_EQ(DefaultWorkbookPath(QStringLiteral("/a/b.c/datos.2024.csv")),
              QStringLiteral("/a/b.c/datos.2024.xlsx"));
    // A name with no extension gets .xlsx appended.
    EXPECT_EQ(DefaultWorkbookPath(QStringLiteral("datos")), QStringLiteral("datos.xlsx"));
}

TEST_F(ConversionTest, BadInputFailsWithAMessageAndLeavesNothing) {
    // Files for the cases that live outside the CSV's folder.
    QTemporaryDir elsewhere;
    // A link to fFolder, so the CSV can be reached under a second path.
    const QString linkedFolder = elsewhere.filePath(QStringLiteral("enlace"));
    const QString linkedCsv = elsewhere.filePath(QStringLiteral("enlace.xlsx"));
    ASSERT_TRUE(QFile::link(fFolder.path(), linkedFolder));
    // A link to the CSV under a workbook's name: using it as output would overwrite the CSV
    // through the link.
    ASSERT_TRUE(QFile::link(fCsv, linkedCsv));
    QStringList wideHeader; // with Config.ini's two sums, one column past a sheet's
    for (int i = 1; i <= 16384; ++i)
        wideHeader << QStringLiteral("c%1").arg(i);
    // Any workbook from this case would default to elsewhere, so the check on that folder after
    // the loop covers it.
    const QString wide = WriteTestFile(elsewhere.path(), QStringLiteral("ancho.csv"),
                                       wideHeader.join(u',').toUtf8() + "\n");
    // One data row more than a sheet holds below its header.
    const QString tall = WriteTestFile(elsewhere.path(), QStringLiteral("alto.csv"),
                                       "c\n" + QByteArray("1\n").repeated(kMaxSheetRows));

    // Builds a default ConversionJob and applies one change to it; the generic parameter accepts
    // each case's lambda. Cases that set no csvPath use Config.ini's Ruta.
    const auto job = [](auto change) {
        ConversionJob j;
        change(j);
        return j;
    };
    const struct {
        const char* name;
        ConversionJob job;
        const char* message;
    } cases[] = {
        {"missing csv",
         job([&](ConversionJob& j) { j.csvPath = QStringLiteral("/no/existe.csv"); }),
         "No existe el fichero CSV"},
        {"no csv named", job([](ConversionJob& j) { j.csvPath = QStringLiteral("  "); }),
         "No se ha indicado"},
        {"unknown column", job([](ConversionJob& j) {
             // Nombre exists and Precio does not; the message quotes the unknown name between «».
             j.columns = QStringList{"Nombre", "Precio"};
         }),
         "«Precio»"},
        {"output over the csv", job([this](ConversionJob& j) { j.outputPath = fCsv; }),
         "no puede sustituir"},
        {"output over the csv through a linked folder",
         job([&](ConversionJob& j) { j.outputPath = linkedFolder + QStringLiteral("/datos.csv"); }),
         "no puede sustituir"},
        {"output a link to the csv", job([&](ConversionJob& j) { j.outputPath = linkedCsv; }),
         "no puede sustituir"},
        {"more columns than a sheet", job([&](ConversionJob& j) {
             // The message gives the total with a dot as thousands separator, counting the data
             // columns plus Config.ini's two sums.
             j.csvPath = wide;
             j.allColumns = true;
         }),
         "El libro tendría 16.386 columnas"},
        {"more rows than a sheet", job([&](ConversionJob& j) {
             j.csvPath = tall;
             j.allColumns = true;
             // The output is sent to fFolder, so the per-case listing check would catch any
             // partial workbook left behind.
             j.outputPath = fFolder.filePath("alto.xlsx");
         }),
         "más filas de las que admite una hoja"},
        {"output folder missing",
         job([this](ConversionJob& j) { j.outputPath = fFolder.filePath("no/libro.xlsx"); }),
         nullptr},
    };
    // After every case fFolder still holds only its two files and the CSV's bytes are intact, so
    // no failed run leaves a partial or temporary file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = errorOf(c.job);
        EXPECT_FALSE(message.isEmpty());
        // A null message means any non-empty text is accepted.
        if (c.message) {
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        }
        EXPECT_EQ(FolderEntries(fFolder.path()),
                  (QStringList{QStringLiteral("Config.ini"), QStringLiteral("datos.csv")}));
        EXPECT_TRUE(ReadTestFile(fCsv) == kCsv) << "the CSV was overwritten";
    }
    // Neither ancho.xlsx nor alto.xlsx was created beside the wide and tall inputs.
    EXPECT_EQ(FolderEntries(elsewhere.path()),
              (QStringList{QStringLiteral("alto.csv"), QStringLiteral("ancho.csv"),
                           QStringLiteral("enlace"), QStringLiteral("enlace.xlsx")}));

    // Replaces Config.ini with no CSV path, no ticked column and no sums. The job supplies the
    // CSV, so the only fault left is having nothing to convert.
    config("[Columnas]\nNombre=False\n");
    ConversionJob nothing;
    nothing.csvPath = fCsv;
    EXPECT_TRUE(errorOf(nothing).contains(QStringLiteral("No hay nada que convertir")));
}

TEST_F(ConversionTest, SumsResolveStoredNamesToSheetColumns) {
    // B names Total twice, "copias" in lower case and a missing column; A is empty; Citado quotes
    // a name that holds a comma.
    config("[Sumatorios]\nB=Total (B/N),copias,Total (B/N),Falta\nA=\n"
           "Citado=\"Nombre, con coma\",Copias\n");
    platform::TIniFile ini(fConfig);
    const std::vector<DataField> fields =
        DefineFields({"Copias", "Nombre, con coma", "Total (B/N)"});
    const std::vector<SumColumn> sums = ResolveSums(ConversionSettings(ini).ReadSums(), fields);
    ASSERT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums[0].name, QStringLiteral("B")); // file order, not sorted
    // Terms are field indexes. The duplicate Total is kept as a second 2, "copias" matches Copias
    // regardless of case, and Falta is dropped because no field has that name.
    EXPECT_EQ(sums[0].terms, (std::vector<int>{2, 0, 2}));
    EXPECT_EQ(sums[1].terms, std::vector<int>{});
    // The quoted name stays one term despite its comma and resolves to field 1.
    EXPECT_EQ(sums[2].terms, (std::vector<int>{1, 0}));
}

// The command-line converter, run as the user runs it.
class ConverterProgramTest : public ConversionTest {
protected:
    using Run = test::ConverterRun;
    // Runs the built converter with the given arguments, by default in the test's own environment,
    // and collects its exit code and output.
    Run run(const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        return test::RunConverter(arguments, environment);
    }
};

TEST_F(ConverterProgramTest, ExitCodesAndMessages) {
    const QString config = fConfig;
    // One cell of 40,000 characters, past the per-cell limit the warning quotes, so the conversion
    // warns but still succeeds.
    const QString longCell = WriteTestFile(fFolder.path(), QStringLiteral("largo.csv"),
                                           "Texto\n" + QByteArray(40000, 'x') + "\n");
    // Usage errors in the arguments exit with 2, failures found while converting exit with 1, and
    // a success with warnings exits with 0.
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* text; // expected in stdout or stderr
    } cases[] = {
        {"help", {"--help"}, 0, "Uso: tabulix-convert"},
        {"version", {"--version"}, 0, "tabulix-convert 1."},
        {"long separator", {"-c", config, "-s", ";;"}, 2, "Separador no permitido"},
        {"unknown option", {"--rapido"}, 2, "Opción desconocida"},
        {"value missing", {"-c"}, 2, "Falta el valor"},
        {"both column choices", {"--columns", "a", "--all-columns"}, 2, "no se pueden usar juntas"},
        {"no arguments", {}, 2, "Pruebe «tabulix-convert --help»"},
        {"two csv files", {"a.csv", "-i", "b.csv"}, 2, "Solo se puede convertir un fichero"},
        {"unknown decimal mark", {"--decimal", ";"}, 2, "separador decimal «;» no es válido"},
        {"config missing",
         {"-c", fFolder.filePath("otro.ini")},
         1,
         "No existe el fichero de "
         "configuración"},
        {"unknown column",
         {"-c", config, "--columns", "Nombre,\"Precio, IVA\""},
         1,
         "«Precio, IVA»"},
        {"cell past Excel's limit",
         {"-c", config, "-i", longCell, "--all-columns"},
         0,
         "Aviso: 1 celda pasaba de 32.767 caracteres"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE((result.out + result.err).contains(QString::fromUtf8(c.text)))
            << (result.out + result.err).toStdString();
        // No case may convert Config.ini's CSV: the long-cell case writes largo.xlsx, not
        // datos.xlsx.
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
}

TEST_F(ConverterProgramTest, ConvertsWithConfigAndOptions) {
    // Everything comes from Config.ini, and -q silences the summary.
    const Run quiet = run({"-c", fConfig, "-q"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    // Quiet leaves out the summary, never the warnings: Código is not imported.
    EXPECT_EQ(quiet.err,
              QStringLiteral("Aviso: El sumatorio «Suma» nombra la columna «Código», que no se "
                             "ha importado: su total no la incluye.\n"
                             "Aviso: El sumatorio «Vacía» no tiene ninguna columna que sumar: su "
                             "columna queda vacía.\n"));
    // Código is not imported, so the sum adds only B and C.
    EXPECT_EQ(ReadXlsx(output()).cell(QStringLiteral("D2"))->formula, QStringLiteral("B2+C2"));

    const QString out = fFolder.filePath(QStringLiteral("tab.xlsx"));
    const QString tabbed =
        WriteTestFile(fFolder.path(), QStringLiteral("tab.csv"), "Año\tImporte\n2024\t1,5\n");
    // "tab" names the tab separator by word, and -o picks the output path.
    const Run tab = run({"-c", fConfig, "-i", tabbed, "-s", "tab", "--all-columns", "-o", out});
    EXPECT_EQ(tab.exitCode, 0) << tab.err.toStdString();
    // Without -q a summary goes to stderr, here in its singular form.
    EXPECT_TRUE(tab.err.contains(QStringLiteral("(1 fila de datos)"))) << tab.err.toStdString();
    const test::XlsxContent sheet = ReadXlsx(out);
    EXPECT_EQ(sheet.cell(QStringLiteral("B1"))->value, QStringLiteral("Importe"));
    // The comma in "1,5" becomes a dot in the sheet.
    EXPECT_EQ(sheet.cell(QStringLiteral("B2"))->value, QStringLiteral("1.5"));

    const QString headerOnly =
        WriteTestFile(fFolder.path(), QStringLiteral("cabecera.csv"), "Nombre,Copias\r\n");
    // A file with only a header still converts, with zero data rows, into cabecera.xlsx beside it.
    const Run empty = run({"-c", fConfig, "-i", headerOnly, "--all-columns"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_TRUE(empty.err.contains(QStringLiteral("(0 filas de datos)")))
        << empty.err.toStdString();
    const test::XlsxContent header = ReadXlsx(fFolder.filePath(QStringLiteral("cabecera.xlsx")));
    QStringList cells;
    for (const auto& [reference, cell] : header.cells)
        cells << reference;
    // Config.ini's two sums follow the data columns, with no formula row below.
    EXPECT_EQ(cells, (QStringList{"A1", "B1", "C1", "D1"}));
}

// Under a Spanish locale, where C's printf writes 1,5, the sheet must still hold 1.5:
// Excel reads a comma in a number as no number.
TEST_F(ConverterProgramTest, SpanishLocaleKeepsNumbersInTheSheetsFormat) {
    // newlocale returns null when es_ES.UTF-8 is not installed. In that case the child could not
    // run in Spanish, so the test stops. The locale was only a probe and is freed at once.
    const locale_t spanish = newlocale(LC_ALL_MASK, "es_ES.UTF-8", locale_t(nullptr));
    ASSERT_NE(spanish, locale_t(nullptr))
        << "the es_ES.UTF-8 locale must be generated (scripts/install-deps.sh does it)";
    freelocale(spanish);
    // Total (B/N) does not exist in this CSV, so the sum names the new file's headers.
    config("[Sumatorios]\nSuma=Copias,Total\n");
    const QString csv =
        WriteTestFile(fFolder.path(), QStringLiteral("decimales.csv"), "Copias;Total\n1.5;2,25\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are set, so the child's C library really formats numbers with Spanish
    // conventions.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("es_ES.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("es_ES.UTF-8"));

    const Run result = run({"-c", fConfig, "-i", csv, "-s", ";", "--all-columns"}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const test::XlsxContent sheet = ReadXlsx(fFolder.filePath(QStringLiteral("decimales.xlsx")));
    EXPECT_EQ(sheet.cell(QStringLiteral("A2"))->value, QStringLiteral("1.5"));
    EXPECT_EQ(sheet.cell(QStringLiteral("B2"))->value, QStringLiteral("2.25"));
    EXPECT_EQ(sheet.cell(QStringLiteral("C2"))->formula, QStringLiteral("A2+B2"));
    EXPECT_EQ(sheet.cell(QStringLiteral("C2"))->value, QStringLiteral("3.75"));
    // Searches the raw sheet XML, so a comma form hidden anywhere, not just in these cells, would
    // fail the test.
    for (const char* comma : {"1,5", "2,25", "3,75"})
        EXPECT_FALSE(sheet.sheetXml.contains(comma)) << comma;
}

} // namespace

namespace {

TEST_F(ConverterProgramTest, ColumnsByNameOrPositionInTheirOrderIntoAFolder) {
    const QString folder = fFolder.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Column #4 (Código) comes before Nombre because the option's order wins over the file's. A
    // folder given to -o receives a workbook named after the CSV.
    const Run result = run({"-c", fConfig, "--columns", "#4,nombre", "-o", folder, fCsv});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const test::XlsxContent sheet = ReadXlsx(QDir(folder).filePath(QStringLiteral("datos.xlsx")));
    EXPECT_EQ(sheet.cell(QStringLiteral("A1"))->value, QStringLiteral("Código"));
    EXPECT_EQ(sheet.cell(QStringLiteral("B1"))->value, QStringLiteral("Nombre"));
    EXPECT_EQ(sheet.cell(QStringLiteral("A2"))->value, QStringLiteral("007"));

    // Lists the CSV's columns by position with Config.ini's ticks: Nombre is ticked and Código is
    // not. The exact spacing is checked.
    const Run listed = run({"-c", fConfig, "--list-columns"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("#1    [x] Nombre\n")))
        << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("#4    [ ] Código\n")))
        << listed.out.toStdString();
}

TEST_F(ConverterProgramTest, RelativeRutaGluedSeparatorAndMessagesThatSayWhy) {
    const QString sub = fFolder.filePath(QStringLiteral("conf"));
    ASSERT_TRUE(QDir().mkpath(sub));
    WriteTestFile(sub, QStringLiteral("rel.csv"), "a;b\n1;2\n");
    // Ruta is relative and is resolved against the folder of this Config.ini, not the current
    // directory.
    const QString relative = WriteTestFile(sub, QStringLiteral("Config.ini"),
                                           "[Fichero]\nRuta=rel.csv\n[Columnas]\na=True\nb=True\n");
    // "-s;" carries its value glued to the option.
    const Run glued = run({"-c", relative, "-s;", "-q"}); // run from the test's own folder
    EXPECT_EQ(glued.exitCode, 0) << glued.err.toStdString();
    EXPECT_EQ(ReadXlsx(QDir(sub).filePath(QStringLiteral("rel.xlsx"))).cell("B2")->value,
              QStringLiteral("2"));

    // An empty CSV and an empty settings file. With nada.ini, nothing is ticked and there are no
    // sums.
    const QString empty = WriteTestFile(fFolder.path(), QStringLiteral("vacio.csv"), "");
    const QString none = WriteTestFile(fFolder.path(), QStringLiteral("nada.ini"), "");
    // Every case below exits with 1, and its message must say why.
    const struct {
        const char* name;
        QStringList arguments;
        const char* text;
    } cases[] = {
        {"empty file", {"-c", none, "--all-columns", empty}, "está vacío"},
        {"no column chosen", {"-c", none, fCsv}, "Use --all-columns para convertirlas todas"},
        {"unknown column lists the names",
         {"-c", none, "--columns", "Nombr", fCsv},
         "no tiene ninguna columna «Nombr». Sus columnas son: #1 «Nombre», #2 «Copias»"},
        {"position past the header", {"-c", none, "--columns", "#9", fCsv}, "No hay columna #9"},
        {"a folder as the csv", {"-c", none, fFolder.path()}, "es una carpeta, no un fichero CSV"},
        {"a folder as the config", {"-c", fFolder.path(), fCsv}, "es una carpeta"},
        {"column twice", {"-c", none, "--columns", "Nombre,#1", fCsv}, "dos veces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.text))) << result.err.toStdString();
    }
}

// What R and pandas write: no name above the index, and names that repeat. Every column
// converts under a name of its own, by which --columns and sums choose it.
TEST_F(ConverterProgramTest, BlankAndRepeatedColumnNamesConvertUnderNamesOfTheirOwn) {
    const QString csv = WriteTestFile(fFolder.path(), QStringLiteral("serie.csv"),
                                      ",Valor,valor,Valor\n2024,1,2,3\n2025,4,5,6\n");
    const QString xlsx = fFolder.filePath(QStringLiteral("serie.xlsx"));
    const QString none = WriteTestFile(fFolder.path(), QStringLiteral("nada.ini"), "");
    auto header = [&](int columns) {
        const test::XlsxContent sheet = ReadXlsx(xlsx);
        QStringList names;
        for (int i = 0; i < columns; ++i) {
            const test::XlsxCell* cell = sheet.cell(QString(QChar(u'A' + i)) + u'1');
            names.append(cell ? cell->value : QStringLiteral("<none>"));
        }
        return names;
    };

    Run result = run({"-c", none, "--all-columns", "-q", csv});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The blank column becomes "Columna 1". Repeats take their occurrence number and keep their
    // own spelling, so the second, "valor", becomes "valor (2)".
    EXPECT_EQ(header(4), (QStringList{"Columna 1", "Valor", "valor (2)", "Valor (3)"}));
    EXPECT_EQ(ReadXlsx(xlsx).cell(QStringLiteral("A3"))->value, QStringLiteral("2025"));

    // The generated names are what --columns accepts. The rerun overwrites serie.xlsx, so the
    // third header cell is now missing.
    result = run({"-c", none, "--columns", "Columna 1,Valor (3)", "-q", csv});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(header(3), (QStringList{"Columna 1", "Valor (3)", "<none>"}));
    EXPECT_EQ(ReadXlsx(xlsx).cell(QStringLiteral("B2"))->value, QStringLiteral("3"));

    // Config.ini ticks and sums the generated names, and the sum becomes A2+B2 in the new layout.
    const QString withSum = WriteTestFile(
        fFolder.path(), QStringLiteral("suma.ini"),
        "[Columnas]\nValor=True\nValor (3)=True\n[Sumatorios]\nTotal=Valor,Valor (3)\n");
    result = run({"-c", withSum, "-q", csv});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(header(3), (QStringList{"Valor", "Valor (3)", "Total"}));
    EXPECT_EQ(ReadXlsx(xlsx).cell(QStringLiteral("C2"))->formula, QStringLiteral("A2+B2"));
}

// Config.ini, the CSV file and the output are each refused when they are no plain
// file to read or a file the user protected: promptly, with the reason, and with
// every file as it was.
TEST_F(ConverterProgramTest, PipesDevicesHugeSettingsAndProtectedOutputsAreRefused) {
    QTemporaryDir other;
    const auto inOther = [&](const char* name) { return other.filePath(QString::fromUtf8(name)); };
    const QString pipe = inOther("tuberia");
    // Reading a named pipe with no writer would wait forever; the cases expect a prompt refusal
    // instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const QString zeroLink = inOther("cero.ini");
    // A link to an endless device, given the name of a settings file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString huge = WriteTestFile(other.path(), QStringLiteral("grande.ini"),
                                       "[Fichero]\nRuta=" + fCsv.toUtf8() + "\n");
    // 100 MiB is 104,857,600 bytes, well past the 4 MiB (4,194,304 bytes) limit that the message
    // quotes.
    ASSERT_TRUE(QFile::resize(huge, 100 * 1024 * 1024)); // sparse: takes no disk
    const QString rutaDevice = WriteTestFile(other.path(), QStringLiteral("dispositivo.ini"),
                                             "[Fichero]\nRuta=/dev/zero\n");
    const QString rutaPipe = WriteTestFile(other.path(), QStringLiteral("tuberia.ini"),
                                           "[Fichero]\nRuta=tuberia\n"); // relative
    const QString protectedOutput =
        WriteTestFile(other.path(), QStringLiteral("protegido.xlsx"), "older workbook");
    // No write permission for anybody: refused even to root.
    ASSERT_TRUE(
        QFile::setPermissions(protectedOutput, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // Snapshots taken so each case can show that nothing was added to or removed from either
    // folder, and that Config.ini is unchanged.
    const QStringList otherBefore = FolderEntries(other.path());
    const QByteArray configBefore = ReadTestFile(fConfig);

    const struct {
        const char* name;
        QStringList arguments;
        const char* text;
    } cases[] = {
        {"config a named pipe",
         {"-c", pipe, "--all-columns", fCsv},
         "no es un fichero normal (es una tubería con nombre (FIFO))"},
        {"config a link to a device",
         {"-c", zeroLink, "--all-columns", fCsv},
         "no es un fichero normal (es un dispositivo)"},
        {"config over 4 MiB",
         {"-c", huge, "--all-columns"},
         "ocupa 104.857.600 bytes, y un fichero de configuración no puede pasar de 4.194.304"},
        {"ruta a device",
         {"-c", rutaDevice, "--all-columns"},
         "«/dev/zero» no es un fichero normal (es un dispositivo)"},
        {"ruta a named pipe",
         {"-c", rutaPipe, "--all-columns"},
         "no es un fichero normal (es una tubería con nombre (FIFO))"},
        {"csv a named pipe",
         {"-c", fConfig, "--all-columns", "-i", pipe},
         "no es un fichero normal (es una tubería con nombre (FIFO))"},
        {"output without write permission",
         {"-c", fConfig, "--all-columns", "-o", protectedOutput},
         "es de solo lectura: no se sustituye"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.text))) << result.err.toStdString();
        EXPECT_EQ(FolderEntries(other.path()), otherBefore);
        EXPECT_EQ(FolderEntries(fFolder.path()),
                  (QStringList{QStringLiteral("Config.ini"), QStringLiteral("datos.csv")}));
    }
    // lstat does not follow links, so the pipe's path must still be the FIFO itself, not replaced
    // by a file or a link.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(QFileInfo(zeroLink).symLinkTarget(), QStringLiteral("/dev/zero"));
    // The sparse settings file keeps its size, so it was neither truncated nor rewritten.
    EXPECT_EQ(QFileInfo(huge).size(), 100 * 1024 * 1024);
    EXPECT_EQ(ReadTestFile(protectedOutput), QByteArray("older workbook"));
    EXPECT_EQ(ReadTestFile(fConfig), configBefore);
}

// --open with a desktop opener of our own that chatters and then finds no program.
TEST_F(ConverterProgramTest, OpenKeepsTheOpenersOutputOffTheTerminalAndSaysWhenItFails) {
    QTemporaryDir bin;
    const QString opener =
        WriteTestFile(bin.path(), QStringLiteral("xdg-open"),
                      "#!/bin/sh\necho 'gio: file:///x: No application' >&2\necho ruido\nexit 3\n");
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Putting bin first on PATH makes the fake opener the one found.
    environment.insert(QStringLiteral("PATH"), bin.path() + u':' + environment.value("PATH"));
    const Run result = run({"-c", fConfig, "-q", "--all-columns", "--open"}, environment);
    // The workbook was written, so a failing opener does not change the exit code.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The opener's own output must not reach the converter's output; the converter reports the
    // failure in its own words.
    EXPECT_FALSE(result.out.contains(QStringLiteral("ruido")));
    EXPECT_FALSE(result.err.contains(QStringLiteral("gio:")));
    EXPECT_TRUE(result.err.contains(QStringLiteral("no se ha encontrado ningún programa que lo "
                                                   "abra")))
        << result.err.toStdString();
}

// Runs the converter under a file size limit, as a disk that fills up: with the
// limit's signal left alone the kernel kills the program outright in the middle
// of its write; ignored, the write fails and the program reports it.
TEST_F(ConverterProgramTest, KilledOrOutOfSpaceMidWriteLeavesNothingBehind) {
    // 20,000 rows make a workbook well past the 8 KiB limit set below.
    QByteArray csv = "Nombre,Copias,Total (B/N)\n";
    for (int row = 0; row < 20000; ++row)
        csv += "Fila " + QByteArray::number(row) + "," + QByteArray::number(row * 7 % 1000) + "," +
               QByteArray::number(row % 13) + ".5\n";
    const QString input = WriteTestFile(fFolder.path(), QStringLiteral("grande.csv"), csv);
    const QString workbook = fFolder.filePath(QStringLiteral("grande.xlsx"));
    // A previous workbook that must survive both the kill and the failed write.
    WriteTestFile(fFolder.path(), QStringLiteral("grande.xlsx"), "older workbook");
    const QStringList before = FolderEntries(fFolder.path());

    // With SIGXFSZ at its default, the kernel kills the process. With trap '' XFSZ the signal is
    // ignored, that ignoring survives exec, and the write fails with an error instead.
    const struct {
        const char* name;
        const char* signalHandling;
        bool killed;
    } cases[] = {{"killed", "", true}, {"disk full", "trap '' XFSZ; ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        // ulimit -f counts blocks of 1 KiB: the workbook passes 8 KiB at once.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QString::fromLatin1(c.signalHandling) +
                           QStringLiteral("ulimit -f 8; exec \"$0\" -q -c \"$1\" -i \"$2\" -o "
                                          "\"$3\" --all-columns"),
                       QStringLiteral(TABULIX_BINARY_DIR "/tabulix-convert"), fConfig, input,
                       workbook});
        // Fails the test if the converter has not finished within 60 seconds.
        ASSERT_TRUE(process.waitForFinished(60000));
        if (c.killed) {
            // A process ended by a signal shows in QProcess as a crash rather than an exit code.
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 1);
            // The system's reason in Spanish (the C library would say "File too large").
            const QString error = QString::fromLocal8Bit(process.readAllStandardError());
            EXPECT_TRUE(error.contains(QStringLiteral("No se ha podido escribir el libro de "
                                                      "Excel: el fichero es demasiado grande")))
                << error.toStdString();
        }
        // In both cases the older workbook keeps its content and no temporary file remains in the
        // folder.
        EXPECT_EQ(ReadTestFile(workbook), QByteArray("older workbook"));
        EXPECT_EQ(FolderEntries(fFolder.path()), before);
    }
}

} // namespace
