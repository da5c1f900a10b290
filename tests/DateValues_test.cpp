/*
 * Checks how date columns are chosen from the text of their cells and turned into spreadsheet
 * serial numbers. DateVotes takes each cell through note(column, value), and resolve() then gives,
 * per column, either a DateColumn (order, separator, whether a time appears) or nothing, which
 * keeps the column as text. DateSerial converts one value under a resolved column,
 * DateNumberFormat gives its number format, and ParseDatesAsText reads the dates setting. The
 * cases fix which shapes count as dates, how one bad value sends a whole column back to text, and
 * how a column fitting both day and month orders takes the rule's order and reports it.
 */
#include "engine/DateValues.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tabulix;

namespace {

// The first field false lets dates be detected (TheTextRuleKeepsEveryColumnText sets it true to
// keep text); the order is the one taken when the values fit both day-first and month-first.
constexpr DateRule kDayFirst{false, DateOrder::doDayFirst};
constexpr DateRule kMonthFirst{false, DateOrder::doMonthFirst};

// The votes of one column holding values.
DateVotes VotesOf(const std::vector<std::string>& values) {
    // One column, index 0; every value is noted before resolve is asked for a result.
    DateVotes votes(1);
    for (const std::string& value : values)
        votes.note(0, value);
    return votes;
}

std::optional<DateColumn> ColumnOf(const std::vector<std::string>& values,
                                   const DateRule& rule = kDayFirst,
                                   std::vector<DateOrderNote>* notes = nullptr) {
    // resolve takes one name per column, here the header that any order note reports; front() is
    // this single column's result, nullopt when it stays text.
    return VotesOf(values).resolve(rule, {QStringLiteral("Fecha")}, notes).front();
}

// Serial numbers Excel gives (1900 date system).
constexpr double k2024_04_03 = 45385;
// Serial 61 is 1 March 1900, the earliest date a column accepts: the cases below send 28 February
// 1900 and 31 December 1899 to text.
constexpr double k1900_03_01 = 61;

// The leap-day serial 45351 is 34 days before 3 April 2024: one day to 1 March, 31 through March,
// two into April.
TEST(DateColumns, EachShapeAndOrderGivesItsColumnAndSerialNumbers) {
    const struct {
        const char* name;
        std::vector<std::string> values;
        // The expected column: order, the one separator, and whether any value carries a time; one
        // timed value is enough, as the ISO case with T shows.
        DateColumn column;
        // Serial of the first value; a time adds its fraction of a day, so 06:00 adds 6/24 = 0.25
        // and 18:00 adds 0.75.
        double firstSerial;
    } cases[] = {
        {"ISO", {"2024-04-03", "2024-12-31"}, {DateOrder::doYearFirst, '-', false}, k2024_04_03},
        {"day first by a day past 12",
         {"3/4/2024", "13/4/2024"},
         {DateOrder::doDayFirst, '/', false},
         k2024_04_03},
        {"month first by a day past 12",
         {"04/03/2024", "12/31/2024"},
         {DateOrder::doMonthFirst, '/', false},
         k2024_04_03},
        {"dashes", {"03-04-2024", "31-12-2024"}, {DateOrder::doDayFirst, '-', false}, k2024_04_03},
        {"points", {"03.04.2024", "31.12.2024"}, {DateOrder::doDayFirst, '.', false}, k2024_04_03},
        {"first day the 1900 system counts right",
         {"1900-03-01"},
         {DateOrder::doYearFirst, '-', false},
         k1900_03_01},
        {"leap day", {"29/02/2024"}, {DateOrder::doDayFirst, '/', false}, 45351},
        {"ISO with T and minutes",
         {"2024-04-03T06:00", "2024-04-04"},
         {DateOrder::doYearFirst, '-', true},
         k2024_04_03 + 0.25},
        {"blank and seconds",
         {"3/4/2024 18:00:00", "13/4/2024 0:00"},
         {DateOrder::doDayFirst, '/', true},
         k2024_04_03 + 0.75},
        {"blanks around a value",
         {" 2024-04-03 "},
         {DateOrder::doYearFirst, '-', false},
         k2024_04_03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DateColumn> column = ColumnOf(c.values);
        ASSERT_TRUE(column.has_value());
        EXPECT_EQ(*column, c.column);
        EXPECT_EQ(DateSerial(c.values.front(), *column), c.firstSerial);
        // Every value must convert under the resolved column, including values without a time in a
        // timed column.
        for (const std::string& value : c.values)
            EXPECT_TRUE(DateSerial(value, *column).has_value()) << value;
    }
}

TEST(DateColumns, AnyValueThatIsNoDateOfTheColumnsShapeKeepsTheWholeColumnText) {
    const struct {
        const char* name;
        std::vector<std::string> values;
    } cases[] = {
        {"both orders in one column", {"13/04/2024", "04/13/2024"}},
        {"31 February", {"01/02/2024", "31/02/2024"}},
        {"not a leap year", {"29/02/2023"}},
        {"month 13 in ISO", {"2024-13-01"}},
        {"hour 24", {"2024-04-03 24:00"}},
        {"minute 60", {"03/04/2024 10:60"}},
        {"second 60", {"03/04/2024 10:59:60"}},
        {"before 1 March 1900", {"2024-04-03", "1900-02-28"}},
        {"before 1900", {"31/12/1899"}},
        {"two-digit year", {"03/04/2024", "03/04/24"}},
        {"two separators", {"03/04/2024", "03-04-2024"}},
        {"ISO beside d/m/yyyy", {"2024-04-03", "03-04-2024"}},
        {"mixed separators in a value", {"03/04-2024"}},
        {"a word among dates", {"03/04/2024", "pendiente"}},
        {"a number among dates", {"03/04/2024", "12"}},
        {"ISO with slashes", {"2024/04/03"}},
        {"T after d/m/yyyy", {"03/04/2024T10:00"}},
        {"time without minutes", {"03/04/2024 10"}},
        {"one-digit ISO month", {"2024-4-03"}},
        {"three-digit day", {"003/04/2024"}},
        {"only empty values", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must fail under both rules, so the order taken for ambiguous columns never
        // rescues a column holding one bad value; 13/04 and 04/13 together rule out both orders.
        EXPECT_FALSE(ColumnOf(c.values).has_value());
        EXPECT_FALSE(ColumnOf(c.values, kMonthFirst).has_value());
    }
}

TEST(DateColumns, EmptyCellsNeitherMakeNorBreakADateColumn) {
    // Empty cells cast no vote: the column resolves from its two ISO values, while a column of
    // only empty values stays text.
    const std::optional<DateColumn> column = ColumnOf({"", "2024-04-03", "", "2024-04-04"});
    ASSERT_TRUE(column.has_value());
    // An empty cell under a date column gets no serial.
    EXPECT_EQ(DateSerial("", *column), std::nullopt);
}

TEST(DateColumns, AColumnThatFitsBothOrdersTakesTheLocalesAndSaysHowItWasRead) {
    // Every day and month here is at most 12, so each value fits day-first and month-first and
    // only the rule decides.
    const std::vector<std::string> values = {"03/04/2024", "05/06/2024 10:00"};
    const struct {
        DateRule rule;
        DateOrder order;
        int month;
        int day;
    } cases[] = {
        {kDayFirst, DateOrder::doDayFirst, 4, 3},
        {kMonthFirst, DateOrder::doMonthFirst, 3, 4},
    };
    for (const auto& c : cases) {
        std::vector<DateOrderNote> notes;
        const std::optional<DateColumn> column = ColumnOf(values, c.rule, &notes);
        ASSERT_TRUE(column.has_value());
        EXPECT_EQ(column->order, c.order);
        EXPECT_TRUE(column->hasTime);
        // One note for the ambiguous column, not one per value: it cites the first value and how
        // it was read, 03/04/2024 as 3 April or 4 March.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].column, QStringLiteral("Fecha"));
        EXPECT_EQ(notes[0].value, QStringLiteral("03/04/2024"));
        EXPECT_EQ(notes[0].order, c.order);
        EXPECT_EQ(notes[0].year, 2024);
        EXPECT_EQ(notes[0].month, c.month);
        EXPECT_EQ(notes[0].day, c.day);
    }
    // A column its values settle is told about in neither locale.
    std::vector<DateOrderNote> notes;
    // 13/04/2024 settles day-first even under the month-first rule, and ISO has a single order, so
    // neither adds a note.
    ColumnOf({"03/04/2024", "13/04/2024"}, kMonthFirst, &notes);
    ColumnOf({"2024-04-03"}, kMonthFirst, &notes);
    EXPECT_TRUE(notes.empty());
}

TEST(DateColumns, TheTextRuleKeepsEveryColumnText) {
    const DateRule text{true, DateOrder::doDayFirst};
    EXPECT_FALSE(ColumnOf({"2024-04-03"}, text).has_value());
}

TEST(DateColumns, ColumnsAreVotedApartAndNumberFormatsFollowTheTime) {
    DateVotes votes(3);
    for (const auto& row : std::vector<std::vector<std::string>>{
             {"2024-04-03", "7", "13/04/2024 10:00"}, {"2024-04-04", "8", "14/04/2024"}}) {
        for (size_t column = 0; column < row.size(); ++column)
            votes.note(column, row[column]);
    }
    // Column B holds only plain numbers and stays text; C has a time in one row, which makes the
    // whole column timed.
    const DateColumns columns = votes.resolve(kDayFirst, {"A", "B", "C"});
    ASSERT_EQ(columns.size(), 3u);
    ASSERT_TRUE(columns[0] && columns[2]);
    EXPECT_FALSE(columns[1]);
    // Column A is ISO in its cells yet gets a day-first format; between A and C only the time part
    // differs.
    EXPECT_EQ(DateNumberFormat(*columns[0]), "dd/mm/yyyy");
    EXPECT_EQ(DateNumberFormat(*columns[2]), "dd/mm/yyyy hh:mm:ss");
}

TEST(DateColumns, SerialsOfAnotherShapeAreNone) {
    const DateColumn iso{DateOrder::doYearFirst, '-', false};
    // A column fixes its separator and order, so a valid date in another shape still has no
    // serial.
    EXPECT_EQ(DateSerial("03-04-2024", iso), std::nullopt);
    const DateColumn dots{DateOrder::doDayFirst, '.', false};
    EXPECT_EQ(DateSerial("03/04/2024", dots), std::nullopt);
    // The latest date, 31 December 9999, gives serial 2958465.
    EXPECT_EQ(DateSerial("9999-12-31", iso), 2958465);
}

TEST(DateColumns, DatesSettingAcceptsAutoAndTextOnly) {
    // An empty setting and " AUTO ", blanks included, mean detect dates; "texto" and "text" both
    // mean keep text.
    EXPECT_FALSE(ParseDatesAsText(QString()));
    EXPECT_FALSE(ParseDatesAsText(QStringLiteral(" AUTO ")));
    EXPECT_TRUE(ParseDatesAsText(QStringLiteral("texto")));
    EXPECT_TRUE(ParseDatesAsText(QStringLiteral("text")));
    // Any other word throws an Error whose message quotes the word.
    try {
        ParseDatesAsText(QStringLiteral("fecha"));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("«fecha» no es válida")))
            << error.message().toStdString();
    }
}

} // namespace
