// Real-world shapes of CSV files, run through the converter as a user runs it: each
// case reads the workbook back and checks every warning the converter printed.
#include "engine/CsvRecords.h"
#include "support/ConverterProgram.h"
#include "support/LibreOffice.h"
#include "support/TestFiles.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace tabulix;
using tabulix::test::ReadTestFile;
using tabulix::test::ReadXlsx;
using tabulix::test::WriteTestFile;

namespace {

// One cell the workbook must hold. The reference is a single column letter followed by a row
// number, because the LibreOffice test turns its first character into a column index and parses
// the rest as the row.
struct ExpectedCell {
    const char* reference;
    // Anything other than "n" only requires that the cell is not numeric, so a text cell passes
    // whatever string type the workbook stores it as.
    const char* type; // "n" for a number, "s" for any text cell
    const char* value;
};

// One input file, how to convert it, and everything that must come out. This covers chosen cell
// values, whether each is a number, and the full list of warnings.
struct RealWorldCase {
    const char* name;
    // Written to disk byte for byte, so a UTF-16 file without a byte order mark reaches the
    // converter exactly as built here.
    QByteArray csv;
    QStringList options; // besides -c and the CSV
    // Appended after a "[Sumatorios]" header in the config file; an empty value still writes the
    // header with no entries under it.
    QByteArray sums;     // lines of [Sumatorios]
    std::vector<ExpectedCell> cells;
    // An empty list means stderr must contain no non-empty line at all, since the whole split
    // output is compared.
    QStringList warnings; // one expected text per "Aviso:" line, in order
    // Cases with a locale that cannot be set are skipped by the first test. The LibreOffice test
    // converts them all the same.
    const char* locale = "es_ES.UTF-8";
};

// No WriteBom flag is given, so the bytes carry no byte order mark and the converter must detect
// UTF-16 from the content alone.
QByteArray Utf16(const QString& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
    return encoder(text);
}

// Built fresh on each call and used by both tests, so a case added here is checked both by direct
// reading and through LibreOffice.
std::vector<RealWorldCase> Cases() {
    // In "spanish amounts", "1.000" under es_ES is read as grouped thousands and gives 1000. "007"
    // in a text-looking column stays text and keeps its leading zeros.
    return {
        {"spanish amounts",
         "Concepto;Importe;Código\nAlquiler;1.000;007\nLuz;1.234,56;12\nObra;12.345.678;3\n"
         "Redondeo;,5;4\nDevolución;-1,25;5\n",
         {"-s", ";"},
         {},
         {{"B2", "n", "1000"},
          {"B3", "n", "1234.56"},
          {"B4", "n", "12345678"},
          {"B5", "n", "0.5"},
          {"B6", "n", "-1.25"},
          {"C2", "s", "007"}},
         {}},
        {"english amounts",
         "Item,Amount\nRent,\"1,000.50\"\nPower,1.5\nRefund,-.25\nWork,\"12,345,678\"\n",
         {},
         {},
         {{"B2", "n", "1000.5"}, {"B3", "n", "1.5"}, {"B4", "n", "-0.25"}, {"B5", "n", "12345678"}},
         {}},
        {"a column mixing both marks takes the locale's",
         "Importe\n1,5\n2,25\n1.5\n",
         {"-s", ";"},
         {},
         {{"A2", "n", "1.5"}, {"A3", "n", "2.25"}, {"A4", "s", "1.5"}},
         {"Columna «Importe»: mezcla números con coma decimal y con punto decimal; se ha tomado "
          "«,» (el de la configuración regional) y 1 valor que solo es un número con «.» como "
          "separador decimal se queda como texto."}},
        {"a forced comma keeps point decimals exact",
         "Importe\n1.5\n5.10\n1.2345\n1.000\n",
         {"--decimal", ","},
         {},
         {{"A2", "s", "1.5"}, {"A3", "s", "5.10"}, {"A4", "s", "1.2345"}, {"A5", "n", "1000"}},
         {"Columna «Importe»: con el separador decimal elegido, «,», 3 valores que solo son "
          "números con «.» como separador decimal se quedan como texto."}},
        {"quoted notes span lines",
         "Nombre,Nota,Importe\r\nAna,\"Primera línea\r\nsegunda, con coma\",5\r\n"
         "Luis,\"dice \"\"hola\"\"\",7\r\n",
         {},
         {},
         {{"A2", "s", "Ana"},
          {"B2", "s", "Primera línea\nsegunda, con coma"},
          {"C2", "n", "5"},
          {"A3", "s", "Luis"},
          {"B3", "s", "dice \"hola\""},
          {"C3", "n", "7"}},
         {}},
        {"a stray quote swallows nothing",
         "Nombre,Nota\nAna,\"sin cerrar\nLuis,bien\nEva,ok\n",
         {},
         {},
         {{"B2", "s", "sin cerrar"}, {"A3", "s", "Luis"}, {"B3", "s", "bien"}, {"A4", "s", "Eva"}},
         {}},
        {"ragged lines",
         "A,B\n1,2\n3,4,5\n6\n7,8,,\n9,10,x,y\n",
         {},
         {},
         {{"B3", "n", "4"}, {"A4", "n", "6"}, {"B5", "n", "8"}, {"B6", "n", "10"}},
         {"2 líneas tienen más campos que la cabecera (2 campos), la primera la línea 3: los "
          "campos de más no se han importado."}},
        {"a semicolon file read with the comma",
         "Nombre;Importe;Fecha\nAna;1;2024\nLuis;2;2025\n",
         {"-s", ","},
         {},
         {{"A1", "s", "Nombre;Importe;Fecha"}, {"A2", "s", "Ana;1;2024"}},
         {"Con el separador «,» la cabecera da una sola columna, pero con «;» ella y las "
          "primeras filas dan 3 columnas. Si ese es el separador del fichero, conviértalo con "
          "-s ';'."}},
        {"utf-16 le without a mark",
         Utf16(QStringLiteral("Año,Importe\r\nÑu,\"1,5\"\r\n"), false),
         {},
         {},
         {{"A1", "s", "Año"}, {"A2", "s", "Ñu"}, {"B2", "n", "1.5"}},
         {}},
        {"utf-16 be without a mark",
         Utf16(QStringLiteral("Año\tImporte\nÑu\t2,5\n"), true),
         {"-s", "TAB"},
         {},
         {{"A1", "s", "Año"}, {"A2", "s", "Ñu"}, {"B2", "n", "2.5"}},
         {}},
        {"an english statistics table with three decimals, in Spanish",
         "Indicator\tBirths (thousands)\tRate\nSpain\t23.110\t3.25\nFrance\t28.980\t1.5\n",
         {"-s", "TAB"},
         {},
         {{"B2", "n", "23.11"}, {"B3", "n", "28.98"}, {"C2", "n", "3.25"}},
         {}},
        {"a spanish export with grouped integers, in English",
         "Provincia;Viviendas;Población\nSoria;1.925;32.526.562\nTeruel;2.480;134.176\n",
         {"-s", ";"},
         {},
         {{"B2", "n", "1925"}, {"B3", "n", "2480"}, {"C2", "n", "32526562"}},
         {},
         "C.UTF-8"},
        {"with the comma separating fields, unquoted values hold no decimal comma",
         "Station,Rain (mm),Snow (cm)\nSoria,23.110,1.925\nTeruel,28.980,2.500\n",
         {},
         {},
         {{"B2", "n", "23.11"}, {"C2", "n", "1.925"}, {"C3", "n", "2.5"}},
         {}},
        {"quoted values that read either way are read as the locale says, and told",
         "Station,Rain (mm)\nSoria,\"23.110\"\nTeruel,\"28.980\"\n",
         {},
         {},
         {{"B2", "n", "23110"}, {"B3", "n", "28980"}},
         {"Columna «Rain (mm)»: nada en el fichero dice si su separador decimal es «,» o «.», y "
          "se ha tomado «,», el de la configuración regional: «23.110» se lee como 23110, no "
          "como 23,11. Si el separador decimal del fichero es «.», conviértalo con --decimal "
          "'.'."}},
        {"nothing tells in English: the point, told",
         "Año;Toneladas\n2022;1.925\n2023;2.480\n",
         {"-s", ";"},
         {},
         {{"B2", "n", "1.925"}, {"B3", "n", "2.48"}},
         {"Columna «Toneladas»: nada en el fichero dice si su separador decimal es «,» o «.», y "
          "se ha tomado «.», el de la configuración regional: «1.925» se lee como 1,925, no "
          "como 1925. Si el separador decimal del fichero es «,», conviértalo con --decimal "
          "','."},
         "C.UTF-8"},
        {"--decimal still decides",
         "Año;Toneladas\n2022;1.925\n2023;2.480\n",
         {"-s", ";", "--decimal", ","},
         {},
         {{"B2", "n", "1925"}, {"B3", "n", "2480"}},
         {},
         "C.UTF-8"},
        {"doubles written out in full are numbers, long ids stay text",
         "Id,Card,Ratio\n1,4111111111111111,3.2260000000000004\n2,5500000000000004,"
         "0.30000000000000004\n",
         {},
         {},
         {{"B2", "s", "4111111111111111"},
          {"C2", "n", "3.2260000000000004"},
          {"C3", "n", "0.30000000000000004"}},
         {}},
        {"a semicolon file with a quoted header read with the comma",
         "\"YEAR\";\"JAN\";\"FEB\";\"MAR\"\n2001;1.5;2.5;3.5\n2002;1.6;2.6;3.6\n",
         {},
         {},
         {{"A1", "s", "YEAR"},
          {"B1", "s", ";\"JAN\";\"FEB\";\"MAR\""},
          {"A2", "s", "2001;1.5;2.5;3.5"}},
         {"Con el separador «,» la cabecera da 2 columnas, pero con «;» ella y las primeras "
          "filas dan 4 columnas. Si ese es el separador del fichero, conviértalo con -s ';'."}},
        {"sums with unknown names",
         "Concepto;Importe;IVA\nLuz;100;21\n",
         {"-s", ";"},
         "Total=Importe, IVA ,Imprte\nNada=Descuento\nVacía=\n",
         {{"D2", "n", "121"}, {"E1", "s", "Nada"}},
         {"El sumatorio «Total» nombra la columna «Imprte», que no se ha importado: su total no "
          "la incluye.",
          "El sumatorio «Nada» nombra la columna «Descuento», que no se ha importado: no le "
          "queda ninguna columna que sumar y su columna queda vacía.",
          "El sumatorio «Vacía» no tiene ninguna columna que sumar: su columna queda vacía."}},
    };
}

// One temporary folder serves every case in a test. Files are named after the case, so case names
// must stay distinct once spaces become underscores.
class RealWorldCsvTest : public ::testing::Test {
protected:
    // The exit code and stderr of one converter run, with the path where its workbook is expected.
    struct Run {
        int exitCode;
        QString err;
        QString workbook;
    };

    // Converts the case's file with all its columns under the case's locale.
    Run convert(const RealWorldCase& c, const QString& folder) {
        // Two names that differ only by a space versus an underscore would overwrite each other's
        // CSV, config and workbook.
        const QString name = QString::fromUtf8(c.name).replace(u' ', u'_');
        const QString csv = WriteTestFile(folder, name + QStringLiteral(".csv"), c.csv);
        // A config file is always written, even with no sums, so "-c" always points at an existing
        // file.
        const QString config =
            WriteTestFile(folder, name + QStringLiteral(".ini"), "[Sumatorios]\n" + c.sums);
        // The case's options sit between the fixed flags and the CSV path, and the CSV always
        // comes last. Warnings are still expected on stderr despite "-q".
        const test::ConverterRun run = test::RunConverter(
            QStringList{"-q", "-c", config, "--all-columns"} + c.options + QStringList{csv},
            test::EnvironmentWithLocale(c.locale));
        // The workbook path is derived, not reported by the converter: the CSV's base name with
        // ".xlsx" in the same folder.
        return {run.exitCode, run.err, QDir(folder).filePath(name + QStringLiteral(".xlsx"))};
    }

    // Removed with everything in it when the fixture is destroyed after each test.
    QTemporaryDir fFolder;
};

TEST_F(RealWorldCsvTest, EachShapeGivesTheValuesTheFileMeantAndSaysWhatItCouldNotRead) {
    for (const RealWorldCase& c : Cases()) {
        // Tags every failure below with the case name, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        // The decimal mark taken by default comes from the locale, so a case run under a different
        // locale would expect the wrong values.
        if (!test::LocaleCanBeSet(c.locale))
            continue;
        const Run run = convert(c, fFolder.path());
        // An ASSERT returns from the whole test, so a failing conversion stops the remaining cases
        // too.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList expected;
        for (const QString& warning : c.warnings)
            expected << QStringLiteral("Aviso: ") + warning;
        // SkipEmptyParts drops the empty piece left by the final newline. Extra, missing or
        // reordered warnings all fail the comparison.
        EXPECT_EQ(run.err.split(u'\n', Qt::SkipEmptyParts), expected);

        const test::XlsxContent sheet = ReadXlsx(run.workbook);
        for (const ExpectedCell& e : c.cells) {
            SCOPED_TRACE(e.reference);
            const test::XlsxCell* cell = sheet.cell(QString::fromLatin1(e.reference));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->value, QString::fromUtf8(e.value));
            // For "n" the cell must be numeric; for any other type it must merely not be numeric.
            if (QByteArray(e.type) == "n")
                EXPECT_EQ(cell->type, QStringLiteral("n"));
            else
                EXPECT_NE(cell->type, QStringLiteral("n"));
        }
    }
}

// LibreOffice reads the workbooks back and writes them out as CSV: the values must be
// those the files meant, whichever program opens them. Skipped where LibreOffice is
// not installed (it is no build dependency; bench/convert/run.sh installs it).
TEST_F(RealWorldCsvTest, LibreOfficeReadsTheMeantValuesBack) {
    // Nothing can be checked without the program, so the test is skipped rather than failed.
    if (test::LibreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QStringList workbooks;
    // Kept in one vector so that index i names the same case in both cases and workbooks.
    const std::vector<RealWorldCase> cases = Cases();
    for (const RealWorldCase& c : cases) {
        // Every case is converted here with no locale check, so all its workbooks reach
        // LibreOffice in one batch.
        const Run run = convert(c, fFolder.path());
        ASSERT_EQ(run.exitCode, 0) << c.name << run.err.toStdString();
        workbooks << run.workbook;
    }
    // LibreOffice writes its CSV exports into this folder.
    const QString out = fFolder.filePath(QStringLiteral("csv"));
    // UTF-8, values as stored rather than as a locale would show them.
    ASSERT_TRUE(
        test::ConvertWithLibreOffice(workbooks, out, fFolder.filePath(QStringLiteral("perfil")),
                                     QStringLiteral("44,34,76,1,,0,false,true,false,false")));

    // Workbooks were appended in case order, so the same index finds each case's workbook and
    // export.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each export takes the workbook's base name with ".csv", e.g. "ragged_lines.xlsx" becomes
        // "ragged_lines.csv" inside out.
        const QString csv =
            QDir(out).filePath(QFileInfo(workbooks[qsizetype(i)]).completeBaseName() + ".csv");
        ASSERT_TRUE(QFileInfo::exists(csv));
        // The exported file is read with the converter's own rules, a check of both.
        std::vector<QStringList> rows;
        // Rows are split on commas by the converter's own reader, and each field's UTF-8 bytes are
        // decoded into a QString.
        CsvRecords records(csv, U',');
        while (records.next()) {
            QStringList row;
            for (const std::string_view field : records.fields())
                row << QString::fromUtf8(field.data(), qsizetype(field.size()));
            rows.push_back(row);
        }
        for (const ExpectedCell& e : cases[i].cells) {
            SCOPED_TRACE(e.reference);
            // For "C3", column is 'C' - 'A' = 2 and row is 3 - 1 = 2, both zero-based into rows.
            const int column = e.reference[0] - 'A';
            const int row = std::atoi(e.reference + 1) - 1;
            // A missing row fails here instead of indexing past the end of rows.
            ASSERT_LT(size_t(row), rows.size());
            // QStringList::value returns an empty string past the row's end, so a short row fails
            // the comparison rather than crashing.
            const QString shown = rows[size_t(row)].value(column);
            const QString meant = QString::fromUtf8(e.value);
            if (std::strcmp(e.type, "n") == 0) {
                // LibreOffice writes a number with 15 significant digits, as it shows it:
                // 3.2260000000000004 comes out as 3.226, the same number to that precision.
                bool isNumber = false;
                const double value = shown.toDouble(&isNumber);
                ASSERT_TRUE(isNumber) << shown.toStdString();
                // Both sides are printed with 15 significant digits. "3.2260000000000004" and
                // LibreOffice's "3.226" both give "3.226", and 12345678 gives "12345678" on both
                // sides.
                EXPECT_EQ(QString::number(value, 'g', 15),
                          QString::number(meant.toDouble(), 'g', 15));
            } else {
                // Text must come back exactly, e.g. "007" keeps its zeros and "dice \"hola\""
                // keeps its inner quotes after LibreOffice's quoting and the reader's unquoting.
                EXPECT_EQ(shown, meant);
            }
        }
    }
}

} // namespace
