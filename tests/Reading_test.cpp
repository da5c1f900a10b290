// Reading CSV files as they come: decimal marks per column, records spanning lines,
// what loading tells, and the words the converter and the window use for it.
#include "engine/CellDisplay.h"
#include "engine/CellValue.h"
#include "engine/ConversionSettings.h"
#include "engine/CsvRecords.h"
#include "engine/DataLoading.h"
#include "engine/DecimalMarks.h"
#include "engine/MarkCountingThread.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/SpanishText.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>

using namespace tabulix;
using tabulix::test::WriteTestFile;

namespace {

// Short names for the two marks used throughout.
constexpr DecimalMark kComma = DecimalMark::dmComma;
constexpr DecimalMark kPoint = DecimalMark::dmPoint;

TEST(CellValueTest, EachMarkReadsItsOwnNumbersAndKeepsTheRestExact) {
    // With the comma, points group thousands in threes after a first group of at most three: 1.000
    // is 1000, while 1.5, 5.10, 1.2345 and 1000.000 are text. Leading zeros before more digits,
    // more than 15 integer digits, exponents and dates also stay text.
    const struct {
        const char* value;
        DecimalMark mark;
        CellKind kind;
        double number; // for ckNumber
    } cases[] = {
        {"1.000", kComma, CellKind::ckNumber, 1000},
        {"1.234,56", kComma, CellKind::ckNumber, 1234.56},
        {"12.345.678", kComma, CellKind::ckNumber, 12345678},
        {",5", kComma, CellKind::ckNumber, 0.5},
        {"-,25", kComma, CellKind::ckNumber, -0.25},
        {"0,5", kComma, CellKind::ckNumber, 0.5},
        {"1.5", kComma, CellKind::ckText, 0},
        {"5.10", kComma, CellKind::ckText, 0},
        {"1.2345", kComma, CellKind::ckText, 0},
        {"1000.000", kComma, CellKind::ckText, 0}, // a first group of four
        {"1..000", kComma, CellKind::ckText, 0},
        {"1.000.", kComma, CellKind::ckText, 0},
        {".5", kComma, CellKind::ckText, 0},
        {"0.500", kComma, CellKind::ckText, 0}, // a leading zero before more digits
        {"1,234.56", kPoint, CellKind::ckNumber, 1234.56},
        {"1,000", kPoint, CellKind::ckNumber, 1000},
        {"-.25", kPoint, CellKind::ckNumber, -0.25},
        {"+.5", kPoint, CellKind::ckNumber, 0.5},
        {"1,5", kPoint, CellKind::ckText, 0},
        {"1.234,56", kPoint, CellKind::ckText, 0},
        {".", kPoint, CellKind::ckText, 0},
        {",", kComma, CellKind::ckText, 0},
        {"-", kComma, CellKind::ckText, 0},
        {"007", kComma, CellKind::ckText, 0},
        {"1.234.567.890.123.456", kComma, CellKind::ckText, 0}, // 16 digits
        {"1234567890123456.5", kPoint, CellKind::ckText, 0},    // 16 integer digits
        // A double written out in full: any fraction after at most 15 integer digits.
        {"3.2260000000000004", kPoint, CellKind::ckNumber, 3.2260000000000004},
        {"-0,10000000000000000555", kComma, CellKind::ckNumber, -0.1},
        {"123456789012345.678", kPoint, CellKind::ckNumber, 123456789012345.678},
        {"1E5", kPoint, CellKind::ckText, 0},
        {"12/03/2024", kComma, CellKind::ckText, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CellValue value = ClassifyCellValue(c.value, c.mark);
        EXPECT_EQ(value.kind, c.kind);
        // EXPECT_DOUBLE_EQ allows a few units in the last place; the exact checks follow the loop.
        if (c.kind == CellKind::ckNumber) {
            EXPECT_DOUBLE_EQ(value.number, c.number);
        }
    }
    // The nearest double, not Excel's 15 digits: the workbook gets it back exactly.
    EXPECT_EQ(ClassifyCellValue("3.2260000000000004", kPoint).number, 3.2260000000000004);
    EXPECT_EQ(DecimalEvidenceOf("3.2260000000000004"), DecimalEvidence::dePointOnly);
    // A code kept as text still adds as Excel's "+" does.
    EXPECT_EQ(ClassifyCellValue("0.500", kComma).number, 500);
    EXPECT_TRUE(std::isnan(ClassifyCellValue("1.5", kComma).number));
}

// Every value is the double nearest to its text, whichever way it is worked out: random
// numbers of every length around the 15 significant digits and the 22 decimals where the
// quick way ends, against the standard library's parse.
TEST(CellValueTest, ValuesAreTheNearestDoubleAtEveryLength) {
    // The fixed seed 17 draws the same texts on every run.
    QRandomGenerator random(17);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random.bounded(4) == 0 ? "-" : "";
        // 0 to 16 integer digits, with no leading zero when there are two or more, and 0 to 24
        // fraction digits.
        const int integerDigits = int(random.bounded(17));
        const int fractionDigits = int(random.bounded(25));
        for (int k = 0; k < integerDigits; ++k)
            text += char(
                '0' + (k == 0 && integerDigits > 1 ? 1 + random.bounded(9) : random.bounded(10)));
        // A point is written when there are fraction digits or no integer digits; with neither,
        // one fraction digit follows, so texts such as .5 or -.5 appear but never a bare sign.
        if (integerDigits == 0 || fractionDigits > 0) {
            text += '.';
            for (int k = 0; k < std::max(fractionDigits, 1); ++k)
                text += char('0' + random.bounded(10));
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const CellValue value = ClassifyCellValue(text, DecimalMark::dmPoint);
        // More than 15 integer digits makes text; every other text must read as a number.
        ASSERT_EQ(value.kind, integerDigits > 15 ? CellKind::ckText : CellKind::ckNumber) << text;
        if (value.kind == CellKind::ckNumber) {
            // -0.0 and 0.0 compare equal here, so the sign of a zero is not checked.
            ASSERT_EQ(value.number, expected + 0.0) << text;
        }
    }
}

TEST(CellValueTest, OnlyValuesThatOneMarkAloneReadsAreEvidence) {
    const struct {
        const char* value;
        // deEither is a value that is a number under both marks, such as 1.000 or 1,500; deNone
        // covers no mark at all, as in 12, and text under both, as in 007,5.
        DecimalEvidence evidence;
    } cases[] = {
        {"1,5", DecimalEvidence::deCommaOnly},  {"1.234,56", DecimalEvidence::deCommaOnly},
        {",5", DecimalEvidence::deCommaOnly},   {"12.345.678", DecimalEvidence::deCommaOnly},
        {"1.5", DecimalEvidence::dePointOnly},  {"1,234.56", DecimalEvidence::dePointOnly},
        {"-.25", DecimalEvidence::dePointOnly}, {"1.000", DecimalEvidence::deEither},
        {"1,500", DecimalEvidence::deEither},   {"12", DecimalEvidence::deNone},
        {"texto", DecimalEvidence::deNone},     {"007,5", DecimalEvidence::deNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecimalEvidenceOf(c.value), c.evidence);
    }
}

// The evidence is what classifying the value with each mark says, for any text of
// digits, marks, signs and blanks.
TEST(CellValueTest, EvidenceIsWhatEachMarkMakesOfTheValue) {
    QRandomGenerator random(37);
    // The digits 0 and 1 are weighted more, each mark appears three times, and signs, a blank and
    // a letter are mixed in.
    const char alphabet[] = "0123456789000111.,.,.,+- x";
    for (int i = 0; i < 300000; ++i) {
        std::string value;
        const int length = int(random.bounded(16));
        // sizeof alphabet - 1 leaves out the terminating zero.
        for (int k = 0; k < length; ++k)
            value += alphabet[random.bounded(int(sizeof alphabet - 1))];
        // Grouped numbers are rare among random texts: make some.
        if (i % 4 == 0) {
            value = std::to_string(random.bounded(1000));
            for (int group = int(random.bounded(7)); group > 0; --group) {
                value += i % 8 == 0 ? '.' : ',';
                value += std::to_string(100 + random.bounded(900));
            }
            if (random.bounded(2)) {
                value += i % 8 == 0 ? ',' : '.';
                value += std::to_string(random.bounded(100));
            }
        }
        const bool comma = ClassifyCellValue(value, kComma).kind == CellKind::ckNumber;
        const bool point = ClassifyCellValue(value, kPoint).kind == CellKind::ckNumber;
        const bool hasMark = value.find_first_of(".,") != std::string::npos;
        // With no mark, or both marks reading alike, the expected result is deEither only when
        // both read it as a number, else deNone; otherwise it is the one mark that reads it.
        const DecimalEvidence expected =
            !hasMark || comma == point
                ? (hasMark && comma ? DecimalEvidence::deEither : DecimalEvidence::deNone)
            : comma ? DecimalEvidence::deCommaOnly
                    : DecimalEvidence::dePointOnly;
        ASSERT_EQ(DecimalEvidenceOf(value), expected) << value;
    }
}

// The marks are looked for a word at a time: a mark counts wherever it stands,
// in values of every length.
TEST(CellValueTest, AMarkIsFoundAnywhereInValuesOfAnyLength) {
    // Each two-character number is set at every offset within blanks of every length from 2 to 24.
    for (size_t length = 2; length <= 24; ++length) {
        for (size_t at = 0; at + 2 <= length; ++at) {
            const auto padded = [&](const char* number) {
                return std::string(at, ' ') + number + std::string(length - at - 2, ' ');
            };
            // The trace shows the padding with _5 standing where the number goes.
            SCOPED_TRACE(padded("_5"));
            EXPECT_EQ(DecimalEvidenceOf(padded(",5")), DecimalEvidence::deCommaOnly);
            EXPECT_EQ(DecimalEvidenceOf(padded(".5")), DecimalEvidence::dePointOnly);
            EXPECT_EQ(DecimalEvidenceOf(padded("15")), DecimalEvidence::deNone);
        }
    }
}

TEST(DecimalMarksTest, TheOneKindSeenDecidesElseTheFallback) {
    // Five columns; column 4 gets no value at all.
    DecimalMarkVotes votes(5);
    // 1,5 is comma only, 1.000 either and 7 none, so column 0 sees only comma evidence.
    for (const char* value : {"1,5", "1.000", "7"})
        votes.note(0, value); // comma only
    for (const char* value : {"1.5", "2"})
        votes.note(1, value); // point only
    // Column 2 sees both kinds.
    for (const char* value : {"1,5", "2,5", "1.5"})
        votes.note(2, value); // both
    votes.note(3, "1.000");   // either, and the other columns disagree
    const QStringList names = {"a", "b", "c", "d", "e"};
    std::vector<DecimalMarkNote> notes;
    // c holds both kinds and takes the comma fallback, keeping one point value as text. Only 1.000
    // is in d, while a and b disagree, so d is told as a fallback with that sample. Empty e takes
    // the fallback with no note.
    EXPECT_EQ(votes.resolve({std::nullopt, kComma}, U';', names, &notes),
              (std::vector<DecimalMark>{kComma, kPoint, kComma, kComma, kComma}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].column, QStringLiteral("c"));
    EXPECT_EQ(notes[0].keptAsText, 1);
    EXPECT_FALSE(notes[0].forced);
    EXPECT_EQ(notes[1].kind, DecimalMarkNote::Kind::nkFallback);
    EXPECT_EQ(notes[1].column, QStringLiteral("d"));
    EXPECT_EQ(notes[1].sample, QStringLiteral("1.000"));
    // Column d follows the fallback when it becomes the point.
    EXPECT_EQ(votes.resolve({std::nullopt, kPoint}, U';', names)[3], kPoint);

    notes.clear();
    // Forcing the point sets every column to it; a and c, holding comma-only values, are noted, c
    // with two values kept as text and marked forced.
    EXPECT_EQ(votes.resolve({kPoint, kComma}, U';', names, &notes),
              std::vector<DecimalMark>(5, kPoint));
    ASSERT_EQ(notes.size(), 2u); // a and c hold comma decimals
    EXPECT_EQ(notes[1].keptAsText, 2);
    EXPECT_TRUE(notes[1].forced);

    // Auto is read in any case and with blanks around it as no forced mark; a ; throws Error.
    EXPECT_EQ(ParseDecimalMarkText(QStringLiteral(" AUTO ")), std::nullopt);
    EXPECT_EQ(ParseDecimalMarkText(QStringLiteral(",")), kComma);
    EXPECT_EQ(ParseDecimalMarkText(QStringLiteral(".")), kPoint);
    EXPECT_THROW(ParseDecimalMarkText(QStringLiteral(";")), Error);
}

// A column whose values read either way takes, in turn: the mark the columns that
// tell agree on; the point when "," separates the fields and those values were not
// quoted; the fallback, told with one of its values.
TEST(DecimalMarksTest, AColumnThatDoesNotTellTakesTheFilesMarkThenTheSeparatorsThenTheLocales) {
    using Kind = DecimalMarkNote::Kind;
    // quoted tells whether the value came in quotes, which counts when ',' separates the fields.
    struct Value {
        const char* text;
        bool quoted = false;
    };
    // One either-way column beside point decimals takes the point. 1.925 beside the comma-only
    // 32.526.562 takes the comma. When columns disagree, an unquoted ',' separator gives the
    // point, except to the column whose value was quoted. A forced comma wins and notes the
    // point-only column.
    const struct {
        const char* name;
        std::vector<std::vector<Value>> columns;
        char32_t separator;
        DecimalMarkRule rule;
        std::vector<DecimalMark> marks;
        std::vector<Kind> notes; // one per column noted, in column order
    } cases[] = {
        {"three decimals beside plain point decimals",
         {{{"23.110"}, {"28.980"}}, {{"3.25"}, {"1.5"}}, {{"12"}}},
         U';',
         {std::nullopt, kComma},
         {kPoint, kPoint, kPoint},
         {}},
        {"grouped integers beside many groups",
         {{{"1.925"}}, {{"32.526.562"}}},
         U';',
         {std::nullopt, kPoint},
         {kComma, kComma},
         {}},
        {"columns that disagree leave it to the separator: unquoted with ','",
         {{{"23.110"}}, {{"1.5"}}, {{"1,5", true}}},
         U',',
         {std::nullopt, kComma},
         {kPoint, kPoint, kComma},
         {}},
        {"a quoted value may hold a decimal comma",
         {{{"23.110"}, {"1.925", true}}},
         U',',
         {std::nullopt, kComma},
         {kComma},
         {Kind::nkFallback}},
        {"nothing tells with ';': the fallback, told",
         {{{"1.925"}}, {{"7"}}},
         U';',
         {std::nullopt, kPoint},
         {kPoint, kPoint},
         {Kind::nkFallback}},
        {"a column of both kinds takes no part",
         {{{"1.5"}, {"1,5"}}, {{"1.000"}}, {{"2.5"}}},
         U';',
         {std::nullopt, kComma},
         {kComma, kPoint, kPoint},
         {Kind::nkKeptAsText}},
        {"a forced mark is the mark",
         {{{"23.110"}}, {{"1.5"}}},
         U',',
         {kComma, kPoint},
         {kComma, kComma},
         {Kind::nkKeptAsText}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Columns are named c0, c1 and so on, and each value is noted with its quoted flag.
        DecimalMarkVotes votes(c.columns.size());
        QStringList names;
        for (size_t column = 0; column < c.columns.size(); ++column) {
            names << QStringLiteral("c%1").arg(column);
            for (const Value& value : c.columns[column])
                votes.note(column, value.text, value.quoted);
        }
        std::vector<DecimalMarkNote> notes;
        EXPECT_EQ(votes.resolve(c.rule, c.separator, names, &notes), c.marks);
        std::vector<Kind> kinds;
        for (const DecimalMarkNote& note : notes)
            kinds.push_back(note.kind);
        EXPECT_EQ(kinds, c.notes);
    }
}

// The file's columns that are not converted are asked only when the converted ones
// tell nothing, and then count as the other columns do.
TEST(DecimalMarksTest, TheColumnsLeftOutDecideWhenTheConvertedOnesDoNotTell) {
    DecimalMarkVotes converted(2);
    converted.note(0, "48.085");
    converted.note(1, "505.990");
    DecimalMarkVotes others(2);
    others.note(0, "0.87");
    others.note(1, "Spain");
    // Both converted columns read only either way, so they need the others; a forced mark,
    // point-only evidence or a plain integer column needs none.
    EXPECT_TRUE(converted.needsOtherColumns({std::nullopt, kComma}));
    EXPECT_FALSE(converted.needsOtherColumns({kComma, kComma}));
    EXPECT_FALSE(others.needsOtherColumns({std::nullopt, kComma}));
    std::vector<DecimalMarkNote> notes;
    // The left-out 0.87 tells the point, so both converted columns take it and nothing is noted.
    EXPECT_EQ(converted.resolve({std::nullopt, kComma}, U';', {"a", "b"}, &notes, &others),
              (std::vector<DecimalMark>{kPoint, kPoint}));
    EXPECT_TRUE(notes.empty());
    // Left-out columns that disagree tell nothing.
    others.note(1, "1,5");
    // Now the left-out columns disagree, so the fallback comma is taken and both converted columns
    // are noted.
    EXPECT_EQ(converted.resolve({std::nullopt, kComma}, U';', {"a", "b"}, &notes, &others),
              (std::vector<DecimalMark>{kComma, kComma}));
    EXPECT_EQ(notes.size(), 2u);
    DecimalMarkVotes plain(1);
    plain.note(0, "12");
    EXPECT_FALSE(plain.needsOtherColumns({std::nullopt, kComma}));
}

// Counting on a second thread gives the counts of noting each value in turn, over
// many hand-overs, rows of any width included.
TEST(DecimalMarksTest, CountingOnAThreadCountsAsNotingEachValue) {
    const char* const samples[] = {"1,5", "1.5", "1.000", "", "texto", "-,25", "7", "1,234.56"};
    constexpr size_t kColumns = 3;
    DecimalMarkVotes expected(kColumns);
    // Rows are counted on the thread; expected notes the same values directly as the reference.
    MarkCountingThread counting(kColumns);
    std::vector<std::string_view> row;
    for (size_t i = 0; i < 300000; ++i) {
        // Rows of two, three and four values: a missing value is empty, an extra
        // one is no column's.
        row.clear();
        // Row widths cycle through 2, 3 and 4; the sample index mixes i, the column and i/7 so
        // each column sees a different run of values.
        for (size_t column = 0; column < kColumns - 1 + i % 3; ++column)
            row.push_back(samples[(i * (column + 1) + i / 7) % std::size(samples)]);
        for (size_t column = 0; column < kColumns; ++column)
            expected.note(column, column < row.size() ? row[column] : std::string_view());
        counting.add(row);
    }
    // finish hands back the counts of every row added.
    const DecimalMarkVotes votes = counting.finish();
    const QStringList names = {"a", "b", "c"};
    for (const DecimalMark fallback : {kComma, kPoint}) {
        std::vector<DecimalMarkNote> got;
        std::vector<DecimalMarkNote> want;
        // The marks, and each note's column and kept-as-text count, must match for both fallbacks.
        EXPECT_EQ(votes.resolve({std::nullopt, fallback}, U';', names, &got),
                  expected.resolve({std::nullopt, fallback}, U';', names, &want));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].column, want[i].column);
            EXPECT_EQ(got[i].keptAsText, want[i].keptAsText);
        }
    }
}

// Whether a value was quoted reaches the counts across hand-overs: one quoted value
// late in the file is enough to keep its column from the point of the "," separator.
TEST(DecimalMarksTest, CountingOnAThreadKnowsWhichValuesWereQuoted) {
    MarkCountingThread counting(3);
    const std::vector<std::string_view> row = {"23.110", "1.925", "x"};
    for (size_t i = 0; i < 200000; ++i)
        counting.add(row, {0, std::uint8_t(i == 199990 ? 1 : 0)});
    const DecimalMarkVotes votes = counting.finish();
    std::vector<DecimalMarkNote> notes;
    // a, never quoted, takes the point under the ',' separator; b, quoted once, falls back to the
    // comma and is told with 1.925; c holds no number.
    EXPECT_EQ(votes.resolve({std::nullopt, kComma}, U',', {"a", "b", "c"}, &notes),
              (std::vector<DecimalMark>{kPoint, kComma, kComma}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].column, QStringLiteral("b"));
    EXPECT_EQ(notes[0].sample, QStringLiteral("1.925"));
}

// A pass given up before its end stops the thread without waiting for the counts.
TEST(DecimalMarksTest, CountingGivenUpStopsTheThread) {
    MarkCountingThread counting(1);
    const std::vector<std::string_view> row = {"1,5"};
    // finish is never called: the test passes when destroying counting ends its thread without
    // hanging.
    for (int i = 0; i < 200000; ++i)
        counting.add(row);
}

class CsvRecordsTest : public ::testing::Test {
protected:
    struct Record {
        qint64 line;
        QStringList fields;
        bool operator==(const Record&) const = default;
    };
    // Writes the content to r.csv, reads it with ',' as separator, and collects each record's
    // first line and its fields as text.
    std::vector<Record> records(const QByteArray& content) {
        CsvRecords reader(WriteTestFile(fFolder.path(), QStringLiteral("r.csv"), content), U',');
        std::vector<Record> all;
        while (reader.next()) {
            Record record{reader.lineNumber(), {}};
            for (const std::string_view field : reader.fields())
                record.fields << QString::fromUtf8(field.data(), qsizetype(field.size()));
            all.push_back(record);
        }
        return all;
    }
    QTemporaryDir fFolder;
};

TEST_F(CsvRecordsTest, QuotationsJoinLinesAndAStrayMarkFallsBackToItsLine) {
    // A quoted field spans lines, turning CRLF into LF and a doubled mark into one. A mark left
    // open to the end of the file is stray: its record ends at its line and the lines after are
    // read anew. A later mark closes it across lines instead, and a mark inside an unquoted field
    // is text.
    const struct {
        const char* name;
        QByteArray content;
        std::vector<Record> records;
    } cases[] = {
        {"line break in quotes", "a,\"x\r\ny\",b\nc\n", {{1, {"a", "x\ny", "b"}}, {3, {"c"}}}},
        {"several lines, a doubled mark and a blank line inside",
         "\"1\n\n2 \"\"q\"\"\n3\",z\nfin\n",
         {{1, {"1\n\n2 \"q\"\n3", "z"}}, {5, {"fin"}}}},
        {"a new quotation opens after the close",
         "a,\"x\ny\",\"p\nq\"\nb\n",
         {{1, {"a", "x\ny", "p\nq"}}, {4, {"b"}}}},
        {"stray mark at the end of the file",
         "a,\"open\nb,c\nd\n",
         {{1, {"a", "open"}}, {2, {"b", "c"}}, {3, {"d"}}}},
        {"stray mark, and only doubled marks after it",
         "a,\"open\nb,c\"\"d\ne\n",
         {{1, {"a", "open"}}, {2, {"b", "c\"\"d"}}, {3, {"e"}}}},
        {"a later mark closes the quotation, as in any spreadsheet",
         "a,\"open\nb,\"x\ny\"\n",
         {{1, {"a", "open\nb,", "x"}}, {3, {"y\""}}}},
        {"two stray marks pair up across lines", "\"a\nb\"\n", {{1, {"a\nb"}}}},
        {"a mark inside a plain field is text",
         "5\" tubo,x\ny\n",
         {{1, {"5\" tubo", "x"}}, {2, {"y"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Record> got = records(c.content);
        ASSERT_EQ(got.size(), c.records.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].line, c.records[i].line) << i;
            EXPECT_EQ(got[i].fields, c.records[i].fields) << i;
        }
    }
}

// The load shares the counting of the evidence between its two threads as they go: a
// file whose last rows alone decide its columns reads the same whichever thread counts
// which column (all on the reading one, all on the storing one, half and half, or as the
// load finds fit).
TEST_F(CsvRecordsTest, LoadingCountsEveryRowsEvidenceWhicheverThreadCountsIt) {
    // 100000 rows where A is an integer, B a point decimal, C a date that reads either way and D
    // text. The final row alone gives A and B comma decimals and C a day past the 12th.
    constexpr int kRows = 100000;
    std::string content = "A,B,C,D\n";
    for (int row = 0; row < kRows; ++row)
        content += std::to_string(row % 977) + "," + std::to_string(row % 89) + "." +
                   std::to_string(row % 7 + 1) + ",0" + std::to_string(row % 9 + 1) + "/0" +
                   std::to_string(row % 3 + 1) + "/2024,texto " + std::to_string(row % 13) + "\n";
    // Only now: a comma decimal in A and in B (whose other values have the point), a day
    // past the 12th in C.
    content += "\"1,5\",\"2,5\",25/12/2024,fin\n";
    const QString path = WriteTestFile(fFolder.path(), QStringLiteral("largo.csv"),
                                       QByteArray::fromStdString(content));
    const struct {
        const char* name;
        EvidenceSharing sharing;
    } cases[] = {
        {"reading thread", {0, false}},
        {"storing thread", {0b1111, false}},
        {"half and half", {0b0101, false}},
        {"as the load finds fit", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataTable table;
        table.open({"A", "B", "C", "D"});
        const DataWarnings warnings =
            LoadData(table, path, U',', {true, true, true, true}, {}, {std::nullopt, kPoint},
                     {false, DateOrder::doMonthFirst}, c.sharing);
        ASSERT_EQ(table.rowCount(), kRows + 1);
        // A's only decimal is 1,5, so the comma; B mixes both and takes the fallback point, the
        // only decimal note; C becomes day-first with no warning; D is no date.
        EXPECT_EQ(table.fields()[0].decimalMark, kComma);
        EXPECT_EQ(table.fields()[1].decimalMark, kPoint); // mixed: the fallback
        ASSERT_EQ(warnings.decimalMarks.size(), 1u);
        EXPECT_EQ(warnings.decimalMarks[0].column, QStringLiteral("B"));
        ASSERT_TRUE(table.fields()[2].date.has_value());
        EXPECT_EQ(table.fields()[2].date->order, DateOrder::doDayFirst);
        EXPECT_TRUE(warnings.dateOrders.empty());
        EXPECT_FALSE(table.fields()[3].date.has_value());
    }
}

TEST_F(CsvRecordsTest, LoadingGivesEachFieldItsMarkAndTellsWhatItFound) {
    // The second row holds a quoted line break, the third a fifth field past the four captions.
    const QString path = WriteTestFile(fFolder.path(), QStringLiteral("d.csv"),
                                       "Nombre,Importe,Peso,Nota\n"
                                       "Ana,\"1,5\",1.5,\"dos\nlíneas\"\n"
                                       "Luis,\"1.234,5\",2,x,sobra\n"
                                       "Eva,7,\"1,25\",y\n");
    DataTable table;
    table.open({"Nombre", "Importe", "Peso", "Nota"});
    const DataWarnings warnings =
        LoadData(table, path, U',', {true, true, true, true}, {}, {std::nullopt, kComma});
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.value(0, 3), "dos\nlíneas");
    EXPECT_EQ(table.fields()[1].decimalMark, kComma);
    EXPECT_EQ(table.fields()[2].decimalMark, kComma); // mixed: the fallback
    EXPECT_EQ(warnings.longLines, 1);
    EXPECT_EQ(warnings.firstLongLine, 4);
    EXPECT_EQ(warnings.headerFields, 4);
    ASSERT_EQ(warnings.decimalMarks.size(), 1u);
    EXPECT_EQ(warnings.decimalMarks[0].column, QStringLiteral("Peso"));
    EXPECT_FALSE(warnings.separator);
    EXPECT_EQ(DescribeWarnings(warnings, WarningAudience::waWindow),
              QStringLiteral(
                  "La línea 4 tiene más campos que la cabecera (4 campos): los campos de más no "
                  "se han importado.\n"
                  "Columna «Peso»: mezcla números con coma decimal y con punto decimal; se ha "
                  "tomado «,» (el de la configuración regional) y 1 valor que solo es un número "
                  "con «.» como separador decimal se queda como texto."));

    DataTable wrong;
    // A header a;b opened as one column under ',' gets the hint of ';', which gives two columns
    // for the header and first rows, blank line included.
    wrong.open({"a;b"});
    const DataWarnings separator =
        LoadData(wrong, WriteTestFile(fFolder.path(), QStringLiteral("s.csv"), "a;b\n1;2\n\n3;4\n"),
                 U',', {true});
    ASSERT_TRUE(separator.separator);
    EXPECT_EQ(separator.separator->likely, U';');
    EXPECT_EQ(DescribeWarnings(separator, WarningAudience::waWindow),
              QStringLiteral("Con el separador «,» la cabecera da una sola columna, pero con «;» "
                             "ella y las primeras filas dan 2 columnas. Si ese es el separador "
                             "del fichero, elija «;» como separador."));
    // A one-column file whose rows do not split alike is left alone.
    DataTable single;
    single.open({"Nota"});
    // uno; dos splits in two under ';' but tres does not, so no hint is given.
    EXPECT_FALSE(
        LoadData(single,
                 WriteTestFile(fFolder.path(), QStringLiteral("n.csv"), "Nota\nuno; dos\ntres\n"),
                 U',', {true})
            .separator);
}

// A mark taken for want of evidence is told with a value, both its readings and the
// way out for who reads it; a separator hint says what the chosen one gives.
TEST(DataWarningsTest, AGuessedMarkShowsAValueReadBothWaysAndTheWayOut) {
    DataWarnings warnings;
    DecimalMarkNote comma;
    comma.kind = DecimalMarkNote::Kind::nkFallback;
    comma.column = QStringLiteral("Peso");
    comma.used = kComma;
    // The sample's leading blank is dropped in the text, which quotes «23.110».
    comma.sample = QStringLiteral(" 23.110");
    DecimalMarkNote point = comma;
    point.column = QStringLiteral("Habitantes");
    point.used = kPoint;
    point.sample = QStringLiteral("1.925");
    warnings.decimalMarks = {comma, point};
    // As the text shows: with ',' the header gives 2 columns, with ';' it gives 13.
    warnings.separator = SeparatorHint{U',', 2, U';', 13};
    // For the converter the way out is a command-line option; for the window, a separator choice
    // or a Config.ini key, checked below.
    EXPECT_EQ(DescribeWarnings(warnings, WarningAudience::waConverter),
              QStringLiteral(
                  "Con el separador «,» la cabecera da 2 columnas, pero con «;» ella y las "
                  "primeras filas dan 13 columnas. Si ese es el separador del fichero, "
                  "conviértalo con -s ';'.\n"
                  "Columna «Peso»: nada en el fichero dice si su separador decimal es «,» o «.», "
                  "y se ha tomado «,», el de la configuración regional: «23.110» se lee como "
                  "23110, no como 23,11. Si el separador decimal del fichero es «.», conviértalo "
                  "con --decimal '.'.\n"
                  "Columna «Habitantes»: nada en el fichero dice si su separador decimal es «,» "
                  "o «.», y se ha tomado «.», el de la configuración regional: «1.925» se lee "
                  "como 1,925, no como 1925. Si el separador decimal del fichero es «,», "
                  "conviértalo con --decimal ','."));
    const QString window = DescribeWarnings(warnings, WarningAudience::waWindow);
    EXPECT_TRUE(window.contains(QStringLiteral("elija «;» como separador")));
    EXPECT_TRUE(window.contains(QStringLiteral(
        "Si el separador decimal del fichero es «.», escriba SeparadorDecimal=. en la sección "
        "[Fichero] de Config.ini.")));
}

TEST(ConversionSettingsReadingTest, DecimalKeyPathAndSumNames) {
    QTemporaryDir folder;
    // Ruta is relative and read against the ini file's folder. The S list trims unquoted names,
    // keeps quoted blanks and commas, and keeps the trailing empty name.
    const QString config =
        WriteTestFile(folder.path(), QStringLiteral("Config.ini"),
                      "[Fichero]\nRuta=datos/ventas.csv\nSeparadorDecimal=.\n[Sumatorios]\n"
                      "S= Copias , \"  Total \" ,Otra,\"a,b\",\n");
    platform::TIniFile ini(config);
    const ConversionSettings settings(ini);
    EXPECT_EQ(settings.ReadCsvPath(), folder.filePath(QStringLiteral("datos/ventas.csv")));
    EXPECT_EQ(settings.ReadDecimalMarkRule().forced, kPoint);
    EXPECT_EQ(settings.ReadSumColumns(QStringLiteral("S")),
              (QStringList{"Copias", "  Total ", "Otra", "a,b", ""}));
    // Join then Split gives back the names with their blanks, commas and quotes.
    EXPECT_EQ(SplitSumColumns(JoinSumColumns({" x", "y,z", "\"q\""})),
              (QStringList{" x", "y,z", "\"q\""}));

    platform::TIniFile bad(WriteTestFile(folder.path(), QStringLiteral("Mal.ini"),
                                         "[Fichero]\nRuta=/abs/x.csv\nSeparadorDecimal=coma\n"));
    const ConversionSettings badSettings(bad);
    // An absolute Ruta is kept as it is; SeparadorDecimal=coma throws only when the rule is read,
    // with the key named in the message.
    EXPECT_EQ(badSettings.ReadCsvPath(), QStringLiteral("/abs/x.csv"));
    try {
        badSettings.ReadDecimalMarkRule();
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("SeparadorDecimal")));
    }
}

TEST(SpanishTextTest, NumbersAreGroupedAndNounsAgree) {
    // Points group thousands, with the sign kept in front.
    EXPECT_EQ(platform::GroupedNumber(1048575), QStringLiteral("1.048.575"));
    EXPECT_EQ(platform::GroupedNumber(1000), QStringLiteral("1.000"));
    EXPECT_EQ(platform::GroupedNumber(999), QStringLiteral("999"));
    EXPECT_EQ(platform::GroupedNumber(-12345), QStringLiteral("-12.345"));
    // The singular only for 1, zero takes the plural, and the count is grouped.
    EXPECT_EQ(platform::Counted(1, "fila", "filas"), QStringLiteral("1 fila"));
    EXPECT_EQ(platform::Counted(0, "fila", "filas"), QStringLiteral("0 filas"));
    EXPECT_EQ(platform::Counted(2500, "celda", "celdas"), QStringLiteral("2.500 celdas"));
    EXPECT_EQ(platform::SystemErrorText(EROFS),
              QStringLiteral("el sistema de ficheros es de solo lectura"));
}

TEST(SpanishTextTest, SystemErrorsAreToldInSpanish) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOSPC, "no queda espacio en el disco"},
#ifdef EDQUOT // not every system has quotas
        {EDQUOT, "se ha agotado el espacio en disco permitido a este usuario"},
#endif
        {EFBIG, "el fichero es demasiado grande"},
        {EACCES, "permiso denegado"},
        {EPERM, "permiso denegado"},
        {EROFS, "el sistema de ficheros es de solo lectura"},
        {ENOENT, "no existe el fichero o la carpeta"},
        {EISDIR, "es una carpeta, no un fichero"},
        {ENOTDIR, "una parte de la ruta no es una carpeta"},
        {EIO, "error de entrada/salida del disco"},
        {ENAMETOOLONG, "la ruta es demasiado larga"},
        {ELOOP, "demasiados enlaces simbólicos seguidos (quizá uno lleva a sí mismo)"},
        {EMFILE, "hay demasiados ficheros abiertos"},
        {ENFILE, "hay demasiados ficheros abiertos"},
        {EBUSY, "el fichero está en uso"},
        {ENOMEM, "no hay memoria suficiente"},
        {ENXIO, "el dispositivo no existe o no está conectado"},
#ifdef ESTALE
        {ESTALE, "el fichero ya no está disponible en la unidad de red"},
#endif
        {12345, "error del sistema 12345"},
    };
    // A code with no text of its own, such as 12345, is told by its number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(platform::SystemErrorText(c.error), QString::fromUtf8(c.text));
    }
}

} // namespace

namespace {

TEST(CellDisplayTest, LineBreaksShowAsAMarkOnOneLine) {
    // Each LF becomes the mark U+21B5, a trailing one included.
    EXPECT_EQ(SingleLineDisplay(QStringLiteral("dos\nlíneas\n")),
              QStringLiteral("dos\u21B5líneas\u21B5"));
    EXPECT_EQ(SingleLineDisplay(QStringLiteral("una")), QStringLiteral("una"));
}

} // namespace
