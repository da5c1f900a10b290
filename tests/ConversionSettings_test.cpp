/*
 * Checks ConversionSettings, which keeps the conversion's file path, separator, ticked columns and
 * named sums in a Config.ini through TIniFile. Each fixture test has a fresh temporary folder
 * whose Config.ini does not exist until something is written. A new ConversionSettings over the
 * same store reads values back, so they are shown to come from the file rather than from the
 * writer. Cases are tables run under SCOPED_TRACE with their names, and several compare the file's
 * raw bytes to pin down key spelling, order and line layout.
 */
#include "engine/ConversionSettings.h"
#include "engine/CsvSplit.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using tabulix::ConversionSettings;
using tabulix::Error;
using tabulix::IniTextToBool;
using tabulix::JoinSumColumns;
using tabulix::platform::TIniFile;

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // An unreadable file gives a marker text, so a comparison with expected bytes fails visibly
    // instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(sin fichero)");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // An ASSERT in a void helper only leaves the helper; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList Columns(const QString& prefix, int count) {
    QStringList columns;
    // Numbered from 1: Columns("Columna ", 3) gives Columna 1, Columna 2 and Columna 3.
    for (int i = 1; i <= count; ++i)
        columns.append(prefix + QString::number(i));
    return columns;
}

// A Config.ini in a temporary folder, the store on it and the settings over the store.
class ConversionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    QString configPath() const { return fDir.filePath(QStringLiteral("Config.ini")); }

    QTemporaryDir fDir;
    // Members are built in declaration order, so fDir exists before fIni takes its path and fIni
    // before fSettings holds it.
    TIniFile fIni{fDir.filePath(QStringLiteral("Config.ini"))};
    ConversionSettings fSettings{fIni};
};

TEST_F(ConversionSettingsTest, FirstRunWithoutConfigIniGivesTheDefaults) {
    EXPECT_EQ(fSettings.ReadPath(), "");
    EXPECT_EQ(fSettings.ReadSeparator(), ",");
    EXPECT_EQ(fSettings.ReadSumNames(), QStringList());
    EXPECT_EQ(fSettings.ReadSumColumns("Total"), QStringList());
    EXPECT_EQ(fSettings.ReadTicks({"Nombre", "Copias"}), QList<bool>({false, false}));
    EXPECT_FALSE(QFileInfo::exists(configPath())); // reading creates nothing
}

TEST_F(ConversionSettingsTest, PathAndSeparatorComeBack) {
    const struct {
        const char* name;
        QString path;
        QString separator;
        QString pathRead;
        QString separatorRead;
    } cases[] = {
        {"comma", "/datos/rerur.csv", ",", "/datos/rerur.csv", ","},
        {"semicolon_and_non_ascii_path", "/datos/estadística año.csv", ";",
         "/datos/estadística año.csv", ";"},
        {"tab_as_its_name", "C:\\Datos\\a.csv", "TAB", "C:\\Datos\\a.csv", "TAB"},
        {"typed_character", "a.csv", "|", "a.csv", "|"},
        {"non_ascii_separator", "a.csv", "€", "a.csv", "€"},
        // Blanks around a value are dropped on reading.
        {"path_with_blanks_around", "  /datos/b.csv  ", ",", "/datos/b.csv", ","},
        {"single_blank_separator_reads_empty", "a.csv", " ", "a.csv", ""},
        {"empty_path", "", ";", "", ";"},
    };
    // Cases write over each other in the same file; each reads back through a new reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fSettings.WritePath(c.path);
        fSettings.WriteSeparator(c.separator);
        const ConversionSettings later(fIni);
        EXPECT_EQ(later.ReadPath(), c.pathRead);
        EXPECT_EQ(later.ReadSeparator(), c.separatorRead);
    }
    fSettings.WriteSeparator("TAB");
    // TAB is stored as the word and only CsvSeparatorFromText turns it into a tab character.
    EXPECT_EQ(tabulix::CsvSeparatorFromText(fSettings.ReadSeparator()), U'\t');
}

TEST(IniTextToBoolTest, NumbersThenWordsElseTheDefault) {
    const struct {
        const char* text;
        bool fromFalse; // with false as the default
        bool fromTrue;  // with true as the default
    } cases[] = {
        {"True", true, true},    {"TRUE", true, true},    {"tRuE", true, true},
        {"False", false, false}, {"FALSE", false, false}, {"1", true, true},
        {"-1", true, true},      {"2.5", true, true},     {"0", false, false},
        {"0.0", false, false},   {"-0", false, false},    {"", false, true},
        {"sí", false, true},     {"Truee", false, true},  {"1,5", false, true},
        {"nan", false, true},
    };
    // Numbers decide first, any nonzero value true and zero in any spelling false; then true or
    // false in any case; other text, the empty one, sí, 1,5 with its comma or nan, gives back the
    // default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IniTextToBool(QString::fromUtf8(c.text), false), c.fromFalse);
        EXPECT_EQ(IniTextToBool(QString::fromUtf8(c.text), true), c.fromTrue);
    }
}

TEST_F(ConversionSettingsTest, StoredTicksReadAsTruthValues) {
    // Keys in other cases and with blanks: Hora=-2 is true as a nonzero number, while sí and the
    // empty value fall back to false.
    WriteBytes(configPath(), "[Columnas]\nNombre=True\nCOPIAS= false \nTotal=1\nFecha=0\n"
                             "Hora=-2\nLugar=sí\nVacía=\n");
    // Names find their keys whatever the case, nombre matching Nombre and Copias matching COPIAS;
    // Ausente has no key and reads false.
    EXPECT_EQ(fSettings.ReadTicks(
                  {"nombre", "Copias", "Total", "Fecha", "Hora", "Lugar", "Vacía", "Ausente"}),
              QList<bool>({true, false, true, false, true, false, false, false}));
}

TEST_F(ConversionSettingsTest, TicksComeBackAsWritten) {
    const QStringList seventy = Columns(QStringLiteral("Columna "), 70);
    const struct {
        const char* name;
        QStringList columns;
        QList<bool> ticks;
        QList<bool> read;               // ReadTicks(columns) afterwards
        std::optional<QByteArray> file; // the whole Config.ini afterwards, when given
    } cases[] = {
        {"written_as_true_and_false",
         {"Nombre", "Copias", "Total"},
         {true, false, true},
         {true, false, true},
         "[Columnas]\nNombre=True\nCopias=False\nTotal=True\n"},
        {"seventy_columns_all_ticked", seventy, QList<bool>(70, true), QList<bool>(70, true),
         std::nullopt},
        // Closing with no file loaded leaves no ticks at all.
        {"no_columns_loaded", {}, {}, {}, ""},
        // Such a name cannot be a key: it alone is left out, the rest is saved.
        {"names_that_cannot_be_keys_skipped",
         {"Precio=Total", "Copias", ";Nota", "[x]"},
         {true, true, true, true},
         {false, true, false, false},
         "[Columnas]\nCopias=True\n"},
        // One key, spelt as the first name, holding the tick written last.
        {"names_differing_in_case_share_a_key",
         {"Total", "Copias", "TOTAL"},
         {false, true, true},
         {true, true, true},
         "[Columnas]\nTotal=True\nCopias=True\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing never throws here, not even for names that cannot be keys.
        EXPECT_NO_THROW(fSettings.WriteTicks(c.columns, c.ticks));
        EXPECT_EQ(ConversionSettings(fIni).ReadTicks(c.columns), c.read);
        // Only cases with bytes given compare the whole file; the seventy-column case checks the
        // values alone.
        if (c.file) {
            EXPECT_EQ(FileBytes(configPath()), *c.file);
        }
    }
}

TEST_F(ConversionSettingsTest, SecondFileForgetsTheTicksOfTheFirst) {
    const QStringList first = {"Nombre", "Copias"};
    const QStringList second = {"Fecha", "Importe"};
    fSettings.WriteTicks(first, {true, true});
    // The second file's ticks replace the whole Columnas section, so the first file's keys are
    // gone.
    fSettings.WriteTicks(second, {true, false});
    EXPECT_EQ(fSettings.ReadTicks(first), QList<bool>({false, false}));
    EXPECT_EQ(fSettings.ReadTicks(second), QList<bool>({true, false}));
    EXPECT_EQ(fIni.ReadSection("Columnas"), second);
}

TEST_F(ConversionSettingsTest, SumColumnListsReadBackWhole) {
    const struct {
        const char* name;
        QStringList columns;
        QString stored;
    } cases[] = {
        {"plain_names_as_before", {"Nombre", "Copias", "Total"}, "Nombre,Copias,Total"},
        {"one_name", {"Copias"}, "Copias"},
        {"no_names", {}, ""},
        {"non_ascii", {"Año", "Señal €"}, "Año,Señal €"},
        {"semicolon_is_plain", {"a;b", "c"}, "a;b,c"},
        {"comma_in_a_name", {"Total, con IVA", "Copias"}, "\"Total, con IVA\",Copias"},
        {"quote_in_a_name", {"Pantalla 15\"", "x"}, "\"Pantalla 15\"\"\",x"},
        {"quote_first", {"\"Citado\""}, "\"\"\"Citado\"\"\""},
        {"empty_name", {"", "a"}, "\"\",a"},
        {"blanks_around_a_name", {" a ", "b"}, "\" a \",b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names are joined with commas; a name is quoted when it holds a comma or a quote, has
        // blanks around it or is empty, and inner quotes are doubled, as Pantalla 15" becomes
        // "Pantalla 15""".
        EXPECT_EQ(JoinSumColumns(c.columns), c.stored);
        // AddSum on a name already present keeps it as it is, so every case reuses the one Suma
        // key.
        fSettings.AddSum("Suma");
        fSettings.WriteSumColumns("Suma", c.columns);
        EXPECT_EQ(fIni.ReadString("Sumatorios", "Suma", "default"), c.stored);
        // Read back under SUMA by a new reader: the list goes through the file, and sum names
        // match whatever their case.
        EXPECT_EQ(ConversionSettings(fIni).ReadSumColumns("SUMA"), c.columns);
    }
}

TEST_F(ConversionSettingsTest, SumsKeepTheirFileOrder) {
    fSettings.AddSum("Total color");
    fSettings.AddSum("Copias B/N");
    fSettings.AddSum("Páginas");
    fSettings.WriteSumColumns("COPIAS B/N", {"a", "b"});
    EXPECT_FALSE(fSettings.AddSum("copias b/n")); // exists already: keeps its columns
    EXPECT_EQ(fSettings.ReadSumNames(), QStringList({"Total color", "Copias B/N", "Páginas"}));

    // Removal matches whatever the case, and the sum added afterwards goes to the end of the list.
    fSettings.RemoveSum("total color");
    fSettings.AddSum("Nueva Columna");
    EXPECT_EQ(fSettings.ReadSumNames(), QStringList({"Copias B/N", "Páginas", "Nueva Columna"}));
    EXPECT_EQ(fSettings.ReadSumColumns("Copias B/N"), QStringList({"a", "b"}));
    EXPECT_EQ(fSettings.ReadSumColumns("Nueva Columna"), QStringList());
    // All of them at once, as a workbook job takes them.
    const std::vector<tabulix::SumDefinition> sums = fSettings.ReadSums();
    ASSERT_EQ(sums.size(), 3u);
    for (size_t i = 0; i < sums.size(); ++i) {
        EXPECT_EQ(sums[i].name, fSettings.ReadSumNames()[qsizetype(i)]);
        EXPECT_EQ(sums[i].columns, fSettings.ReadSumColumns(sums[i].name));
    }
    EXPECT_NO_THROW(fSettings.RemoveSum("No existe"));
}

TEST_F(ConversionSettingsTest, SumTooLongToStoreIsRefusedAndTheOldListStays) {
    fSettings.WriteSumColumns("Total", {"a", "b"});
    // Names are 60 c's plus 1 to 40: 9 of 61 and 31 of 62 characters, 2471 in all, and 39 commas
    // make 2510.
    const QStringList many = Columns(QString(60, u'c'), 40); // over 2047 characters joined
    try {
        fSettings.WriteSumColumns("Total", many);
        ADD_FAILURE() << "a list longer than a value can hold was stored";
    } catch (const Error& error) {
        // The message must name the sum being written.
        EXPECT_TRUE(error.message().contains("Total")) << error.message().toStdString();
    }
    // The refused write leaves the earlier list as it was.
    EXPECT_EQ(fSettings.ReadSumColumns("Total"), QStringList({"a", "b"}));
}

// A whole save leaves the other sections, the comments and the blank lines as they were.
TEST_F(ConversionSettingsTest, SavingKeepsEverythingElseByteForByte) {
    WriteBytes(configPath(), "; Configuración de Tabulix\r\n"
                             "[Config]\r\n"
                             "UpdateRepository = http://servidor/repo/\r\n"
                             "UpdateCheckInterval=300000\r\n"
                             "\r\n"
                             "# de otro programa\r\n"
                             "[Desconocida]\r\n"
                             "clave con blancos  =  \"valor\"  \r\n"
                             "\r\n"
                             "[Fichero]\r\n"
                             "Ruta=/viejo.csv\r\n"
                             "\r\n"
                             "[Desarrollo]\r\n"
                             "InstallPath=/opt/tabulix");
    // From the bytes below: a changed key keeps its place, a new key follows the last one in its
    // section, new sections are appended after a blank line, and the CRLF endings are kept, the
    // unterminated last line gaining one.
    fSettings.WritePath("/datos/rerur.csv");
    fSettings.WriteSeparator(";");
    fSettings.WriteTicks({"Nombre", "Copias"}, {true, false});
    fSettings.AddSum("Total");
    fSettings.WriteSumColumns("Total", {"Copias", "Total, con IVA"});
    // A sum added and removed again leaves no line behind.
    fSettings.AddSum("Borrar");
    fSettings.RemoveSum("Borrar");

    EXPECT_EQ(FileBytes(configPath()), "; Configuración de Tabulix\r\n"
                                       "[Config]\r\n"
                                       "UpdateRepository = http://servidor/repo/\r\n"
                                       "UpdateCheckInterval=300000\r\n"
                                       "\r\n"
                                       "# de otro programa\r\n"
                                       "[Desconocida]\r\n"
                                       "clave con blancos  =  \"valor\"  \r\n"
                                       "\r\n"
                                       "[Fichero]\r\n"
                                       "Ruta=/datos/rerur.csv\r\n"
                                       "Separador=;\r\n"
                                       "\r\n"
                                       "[Desarrollo]\r\n"
                                       "InstallPath=/opt/tabulix\r\n"
                                       "\r\n"
                                       "[Columnas]\r\n"
                                       "Nombre=True\r\n"
                                       "Copias=False\r\n"
                                       "\r\n"
                                       "[Sumatorios]\r\n"
                                       "Total=Copias,\"Total, con IVA\"\r\n");

    const ConversionSettings later(fIni);
    EXPECT_EQ(later.ReadPath(), "/datos/rerur.csv");
    EXPECT_EQ(later.ReadSeparator(), ";");
    EXPECT_EQ(later.ReadTicks({"Nombre", "Copias"}), QList<bool>({true, false}));
    EXPECT_EQ(later.ReadSumNames(), QStringList({"Total"}));
    EXPECT_EQ(later.ReadSumColumns("Total"), QStringList({"Copias", "Total, con IVA"}));
    // Blanks around a value are dropped on reading, but the quotes stay part of it.
    EXPECT_EQ(fIni.ReadString("Desconocida", "clave con blancos", {}), "\"valor\"");
}

TEST_F(ConversionSettingsTest, RefusedSaveNamesTheFileButRemovingASumNeverFails) {
    // The folder no-existe is never created, so every write to this store must fail.
    TIniFile unwritable(fDir.filePath(QStringLiteral("no-existe/Config.ini")));
    ConversionSettings settings(unwritable);
    // Messages show the path with native separators, as QDir gives them on this platform.
    const QString shown = QDir::toNativeSeparators(unwritable.fileName());
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"path", [&] { settings.WritePath("/datos/a.csv"); }},
        {"separator", [&] { settings.WriteSeparator(";"); }},
        {"ticks", [&] { settings.WriteTicks({"Nombre"}, {true}); }},
        {"new_sum", [&] { settings.AddSum("Total"); }},
        {"sum_columns", [&] { settings.WriteSumColumns("Total", {"a"}); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "the write was not refused";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(shown)) << error.message().toStdString();
        }
    }
    // Removing a sum from a file that cannot be written is expected not to throw.
    EXPECT_NO_THROW(settings.RemoveSum("Total"));
}

} // namespace
