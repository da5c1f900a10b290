#include "engine/CsvColumns.h"
#include "engine/CsvSplit.h"
#include "engine/DataLoading.h"
#include "engine/DataTable.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;
using tabulix::test::WriteTestFile;

namespace {

QString ErrorOf(const QStringList& header, const QList<bool>& ticks) {
    try {
        DefineFields(header, ticks);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

// The table's rows as text, one QStringList per row.
QList<QStringList> RowsOf(const DataTable& table) {
    QList<QStringList> rows;
    for (qint64 row = 0; row < table.rowCount(); ++row) {
        QStringList values;
        for (int field = 0; field < table.fieldCount(); ++field) {
            values << FieldText(table.value(row, field));
        }
        rows << values;
    }
    return rows;
}

TEST(DataFields, NamesComeFromCaptionsAndLabelsKeepThem) {
    const std::vector<DataField> fields = DefineFields(
        {QStringLiteral("Copias"), QStringLiteral("Total (B/N)"), QStringLiteral("2do turno")});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, QStringLiteral("Copias"));
    EXPECT_EQ(fields[1].name, QStringLiteral("Total__B_N_"));
    EXPECT_EQ(fields[1].label, QStringLiteral("Total (B/N)"));
    EXPECT_EQ(fields[2].name, QStringLiteral("_do_turno"));
    EXPECT_EQ(FindField(fields, QStringLiteral("total__b_n_")), 1);
    EXPECT_EQ(FindField(fields, QStringLiteral("Nombre")), -1);

    // Unticked columns give no field, so their names neither clash nor go missing;
    // a column past the ticks is unticked.
    const std::vector<DataField> ticked =
        DefineFields({QString(), QStringLiteral("Total"), QStringLiteral("TOTAL")}, {false, true});
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0].label, QStringLiteral("Total"));
}

TEST(DataFields, ClashingOrMissingNamesAreRefusedNamingTheColumns) {
    // Two names that clash far apart in a header wider than any sheet.
    QStringList wide;
    for (int i = 0; i < 100000; ++i)
        wide << QStringLiteral("c%1").arg(i);
    wide << QStringLiteral("C0");
    const struct {
        const char* name;
        QStringList header;
        QList<bool> ticks; // empty: every column ticked
        QStringList named; // what the message must name
    } cases[] = {
        {"same caption twice", {"Total", "Total"}, {}, {"«Total»"}},
        {"only letter case differs", {"Total", "TOTAL"}, {}, {"«Total»", "«TOTAL»"}},
        {"only underscored characters differ",
         {"Total B/N", "Total B-N"},
         {},
         {"«Total B/N»", "«Total B-N»", "Total_B_N"}},
        {"clash across a wide header", wide, {}, {"«c0»", "«C0»"}},
        {"empty caption", {"Nombre", ""}, {}, {"columna 2 "}},
        {"caption of blanks", {" \t "}, {}, {"columna 1 "}},
        // Counted as the user counts the file's columns, not among the ticked ones.
        {"after unticked columns", {"", "Nombre", " "}, {false, true, true}, {"columna 3 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message =
            ErrorOf(c.header, c.ticks.isEmpty() ? QList<bool>(c.header.size(), true) : c.ticks);
        ASSERT_FALSE(message.isEmpty());
        for (const QString& part : c.named)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
    }
}

TEST(DataTableStore, KeepsEveryValueWholeAndReusesNothing) {
    DataTable table;
    EXPECT_FALSE(table.isOpen());
    table.open({QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_TRUE(table.isOpen());
    const std::string longValue(150000, 'x'); // past the old 100-character cut, past a chunk
    table.appendRow({"uno", ""});
    table.appendRow({longValue, "ñ"});
    table.appendRow({"solo uno"}); // a short row leaves the rest empty
    for (int i = 0; i < 20000; ++i)
        table.appendRow({std::to_string(i), std::string(300, 'y')});

    EXPECT_EQ(table.rowCount(), 20003);
    EXPECT_EQ(table.value(0, 0), "uno");
    EXPECT_EQ(table.value(0, 1), "");
    EXPECT_EQ(table.value(1, 0), longValue);
    EXPECT_EQ(table.value(1, 1), "ñ");
    EXPECT_EQ(table.value(2, 1), "");
    EXPECT_EQ(table.value(20002, 0), "19999");
    EXPECT_EQ(table.value(20002, 1), std::string(300, 'y'));
    // Rows around the length where offsets no longer fit in 16 bits.
    for (const size_t length : {65534, 65535, 65536}) {
        SCOPED_TRACE(length);
        table.appendRow({std::string(length - 1, 'a'), "b"});
        EXPECT_EQ(table.value(table.rowCount() - 1, 0), std::string(length - 1, 'a'));
        EXPECT_EQ(table.value(table.rowCount() - 1, 1), "b");
    }
    table.appendRow({"tras", "largas"});
    EXPECT_EQ(table.value(table.rowCount() - 1, 1), "largas");

    table.close();
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.fieldCount(), 0);
}

// Past the sample, fields whose values repeat keep codes: every value still reads back,
// whatever comes later (new values past 65,536 codes, long rows, short rows, empties),
// and the repeated texts are kept once.
TEST(DataTableStore, RepeatedValuesAreKeptOnceAndReadBackWhole) {
    constexpr qint64 kSample = DataTable::kSampleRows;
    constexpr qint64 kRows = kSample + 80000;
    const std::string region(40, 'r');
    // The value each field holds in each row; "" also where the row is cut short.
    const auto expected = [&](qint64 row, int field) -> std::string {
        switch (field) {
        case 0: // few values in the sample, then a new one per row: past 16-bit codes
            return row < kSample ? "año " + std::to_string(row % 7)
                                 : "nuevo " + std::to_string(row);
        case 1: // a region among five, empty now and then
            return row % 11 == 0 ? std::string() : region + char('a' + row % 5);
        case 2: // a value of its own per row: kept in the row
            return std::to_string(row * 7919);
        default: // a rare row past 64 KiB, in the field kept in the row
            return row % 30011 == 5 ? std::string(70000, 'x') : std::string();
        }
    };
    DataTable table;
    table.open({QStringLiteral("Año"), QStringLiteral("Región"), QStringLiteral("Código"),
                QStringLiteral("Nota")});
    std::vector<std::string> texts(4);
    std::vector<std::string_view> row;
    for (qint64 i = 0; i < kRows; ++i) {
        row.clear();
        // Every thirteenth row is cut short after its second value.
        const int fields = i % 13 == 0 ? 2 : 4;
        for (int field = 0; field < fields; ++field) {
            texts[size_t(field)] = expected(i, field);
            row.push_back(texts[size_t(field)]);
        }
        table.appendRow(row);
    }
    ASSERT_EQ(table.rowCount(), kRows);
    for (qint64 i = 0; i < kRows; ++i)
        for (int field = 0; field < 4; ++field) {
            const std::string want = i % 13 == 0 && field >= 2 ? std::string() : expected(i, field);
            ASSERT_EQ(table.value(i, field), want) << "row " << i << ", field " << field;
        }

    // Past the sample, a row of a repeated 41-byte region costs its code and its place.
    DataTable regions;
    regions.open({QStringLiteral("Región")});
    const auto appendRegions = [&](qint64 count) {
        for (qint64 i = 0; i < count; ++i)
            regions.appendRow({expected(i + 1, 1)});
    };
    appendRegions(kSample + 1);
    const size_t sampled = regions.memoryUsed();
    appendRegions(kSample);
    EXPECT_LT(regions.memoryUsed() - sampled, size_t(kSample) * 12);
}

class CsvFileTest : public ::testing::Test {
protected:
    QString csv(const QByteArray& content) {
        return WriteTestFile(fFolder.path(), QStringLiteral("datos.csv"), content);
    }
    QTemporaryDir fFolder;
};

TEST_F(CsvFileTest, HeaderGivesTheColumnsAsSplitWithEveryNameUsable) {
    const struct {
        const char* name;
        QByteArray content;
        char32_t separator;
        QStringList captions;
    } cases[] = {
        {"comma", "Nombre,Copias,Total\r\nAna,1,2\r\n", U',', {"Nombre", "Copias", "Total"}},
        {"other separator", "Nombre,Copias,Total\n", U';', {"Nombre,Copias,Total"}},
        {"blanks named by position, repeats numbered",
         " a ,a,,a,\n",
         U',',
         {" a ", "a", "Columna 3", "a (2)", "Columna 5"}},
        {"tab", "Año\tRegión\n", U'\t', {"Año", "Región"}},
        {"windows-1252 header", "A\xf1o;Regi\xf3n\n", U';', {"Año", "Región"}},
        {"mark starting a later field kept",
         "a,\xEF\xBB\xBF"
         "b\n",
         U',',
         {"a", QChar(0xFEFF) + QStringLiteral("b")}},
        {"empty first line", "\nA,B\n", U',', {}},
        {"empty file", "", U',', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadCsvHeader(csv(c.content), c.separator), c.captions);
    }
}

TEST(ColumnNames, BlankAndRepeatedNamesGetNamesOfTheirOwnAndUniqueOnesStay) {
    const struct {
        const char* name;
        QStringList header;
        QStringList names;
    } cases[] = {
        {"unique names untouched", {"Año", "Región", " Total "}, {"Año", "Región", " Total "}},
        {"an index column without a name", {"", "Fecha", "Valor"}, {"Columna 1", "Fecha", "Valor"}},
        {"blanks only", {" ", "\t"}, {"Columna 1", "Columna 2"}},
        {"repeats in file order", {"x", "x", "y", "x"}, {"x", "x (2)", "y", "x (3)"}},
        // Repeats as the sheet's field names see them: case and characters they drop.
        {"same field name",
         {"Precio", "precio", "Año", "A-o"},
         {"Precio", "precio (2)", "Año", "A-o (2)"}},
        {"a name taken later keeps it",
         {"", "Columna 1", "a", "a", "a (2)"},
         {"Columna 1 (2)", "Columna 1", "a", "a (3)", "a (2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UniqueColumnNames(c.header), c.names);
    }
}

TEST_F(CsvFileTest, TicksComeBackFromConfigIni) {
    const QString config = WriteTestFile(fFolder.path(), QStringLiteral("Config.ini"),
                                         "[Columnas]\nuno=True\ndos=1\ntres=0\ncuatro=si\n"
                                         "CINCO=tRuE\n");
    platform::TIniFile ini(config);
    const ConversionSettings settings(ini);
    const ColumnList columns =
        ReadColumnList(csv("uno,dos,tres,cuatro,cinco,seis,uno\n"), U',', settings);
    // The second "uno" is a column of its own, "uno (2)", with a tick of its own.
    EXPECT_EQ(columns.ticks, (QList<bool>{true, true, false, false, true, false, false}));
    EXPECT_TRUE(columns.anyTicked());
    EXPECT_EQ(columns.tickedCaptions(), (QStringList{"uno", "dos", "cinco"}));
}

TEST_F(CsvFileTest, FileBoxTextNamesAFileOnlyAsItStands) {
    const QString path = csv("a\n");
    EXPECT_FALSE(FileNotFound(path));
    EXPECT_TRUE(FileNotFound(QStringLiteral(" ") + path)); // tested as typed
    EXPECT_EQ(CsvFileName(QStringLiteral("  ") + path + QStringLiteral(" ")), path);
    EXPECT_TRUE(FileNotFound(fFolder.path())); // a folder is no file
    EXPECT_TRUE(FileNotFound(QString()));
    EXPECT_THROW(ReadCsvHeader(fFolder.path(), U','), Error);
}

TEST_F(CsvFileTest, DataLinesLoadIntoTheTickedFields) {
    const QByteArray content = "Nombre,Copias,Total\r\n"
                               "Ana,12,340\r\n"
                               "\r\n"
                               " \t \r\n"
                               "Luis,3\r\n"
                               "Eva,1,2,sobra\r\n"
                               ",,,\r\n"
                               "\"Pérez, José\",\"4\"\"\",5"; // no line end at the end
    DataTable table;
    table.open({QStringLiteral("Copias"), QStringLiteral("Total")});
    LoadData(table, csv(content), U',', {false, true, true});
    EXPECT_EQ(RowsOf(table),
              (QList<QStringList>{{"12", "340"}, {"3", ""}, {"1", "2"}, {"", ""}, {"4\"", "5"}}));
}

TEST_F(CsvFileTest, TicksThatDisagreeWithTheFieldsLoadWhatFits) {
    const QString path = csv("A,B,C\n1,2,3\n");
    const struct {
        const char* name;
        QStringList fields;
        QList<bool> ticks;
        QStringList row;
    } cases[] = {
        {"more ticks than fields", {"A"}, {true, true, true}, {"1"}},
        {"fewer ticks than fields", {"A", "B", "C"}, {false, true}, {"2", "", ""}},
        {"no fields: the row is still there", {}, {true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataTable table;
        table.open(c.fields);
        LoadData(table, path, U',', c.ticks);
        EXPECT_EQ(RowsOf(table), QList<QStringList>{c.row});
    }
}

TEST_F(CsvFileTest, TabSeparatedBlankLinesAreSkippedToo) {
    DataTable table;
    table.open({QStringLiteral("A"), QStringLiteral("B")});
    LoadData(table, csv("A\tB\n\t\t\nx\ty\n"), U'\t', {true, true});
    // A line of tab separators is made of blanks only, so it holds no row.
    EXPECT_EQ(RowsOf(table), (QList<QStringList>{{"x", "y"}}));
}

TEST_F(CsvFileTest, FirstRowsLoadUpToTheirLimitAndTellWhetherMoreFollow) {
    const QString path = csv("A,B\n1,x\n\n2,y\n3,z\n");
    const struct {
        qint64 limit;
        bool more;
        QList<QStringList> rows;
    } cases[] = {
        {2, true, {{"1", "x"}, {"2", "y"}}},
        {3, false, {{"1", "x"}, {"2", "y"}, {"3", "z"}}},
        {4, false, {{"1", "x"}, {"2", "y"}, {"3", "z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        DataTable table;
        table.open({QStringLiteral("A"), QStringLiteral("B")});
        EXPECT_EQ(LoadFirstRows(table, path, U',', {true, true}, c.limit), c.more);
        EXPECT_EQ(RowsOf(table), c.rows);
    }
    DataTable table;
    table.open({QStringLiteral("A")});
    EXPECT_FALSE(
        LoadFirstRows(table, fFolder.filePath(QStringLiteral("no-existe.csv")), U',', {true}, 2));
    EXPECT_EQ(table.rowCount(), 0);
}

TEST_F(CsvFileTest, HeaderOnlyOrMissingFileGivesAnEmptyTable) {
    DataTable table;
    table.open({QStringLiteral("A")});
    LoadData(table, csv("A\n"), U',', {true});
    EXPECT_EQ(table.rowCount(), 0);
    LoadData(table, fFolder.filePath(QStringLiteral("no-existe.csv")), U',', {true});
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(table.isOpen());
}

} // namespace
