#include "engine/DataTable.h"
#include "engine/RowOrder.h"
#include "engine/TextCollation.h"
#include "support/QtPrinters.h"

#include <QCollator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace tabulix;

namespace {

const QLocale kSpanish(QLocale::Spanish, QLocale::Spain);

// A table of one or more text columns given row by row.
void Fill(DataTable& table, const QStringList& captions,
          const std::vector<std::vector<std::string>>& rows) {
    table.open(captions);
    for (const auto& row : rows) {
        std::vector<std::string_view> values(row.begin(), row.end());
        table.appendRow(values);
    }
}

// The values of field in the order's rows.
std::vector<std::string> ValuesInOrder(const DataTable& table, const RowOrder& order,
                                       int field = 0) {
    std::vector<std::string> values;
    for (const qint64 row : order.rows())
        values.emplace_back(table.value(row, field));
    return values;
}

// Random texts mixing what makes collation differ from byte order: letter case,
// accents, blanks, punctuation, digits and characters the collator ignores.
std::vector<std::string> RandomTexts(int count, quint32 seed) {
    static const char* const pieces[] = {
        "a", "A", "b", "B", "z", "Z", "n", "ñ",    "Ñ",  "á", "Á", "e",  "é",  "ü", "0", "1",
        "9", " ", "-", "_", ",", ".", "'", "\x01", "\t", "(", "ß", "aa", "ch", "€", "x"};
    QRandomGenerator random(seed);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text;
        const int length = 1 + int(random.bounded(6));
        for (int k = 0; k < length; ++k)
            text += pieces[random.bounded(int(std::size(pieces)))];
        texts.push_back(text);
    }
    return texts;
}

class TextCollationTest : public ::testing::TestWithParam<const char*> {};

// The ranks must give exactly the collator's order, fast path or not, in every locale.
TEST_P(TextCollationTest, RanksFollowTheCollatorInEveryPair) {
    const QLocale locale(QString::fromLatin1(GetParam()));
    const TextCollation collation(locale);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);

    std::vector<std::string> texts = RandomTexts(250, 7);
    // Pure ASCII texts too, so that both paths and their merge are exercised.
    for (const std::string& text : RandomTexts(250, 8)) {
        std::string ascii;
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x80)
                ascii += c;
        if (!ascii.empty())
            texts.push_back(ascii);
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::vector<quint32> ranks = collation.rank(views);
    ASSERT_EQ(ranks.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const int expected =
                collator.compare(QString::fromUtf8(texts[i]), QString::fromUtf8(texts[j]));
            const int got = ranks[i] < ranks[j] ? -1 : ranks[i] > ranks[j] ? 1 : 0;
            ASSERT_EQ(got, (expected > 0) - (expected < 0))
                << "«" << texts[i] << "» / «" << texts[j] << "»";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TextCollationTest,
                         ::testing::Values("es_ES", "C", "en_US", "da_DK", "cs_CZ"));

TEST(TextCollation, FastPathOnlyWhereTheCollatorReadsCharacterByCharacter) {
#ifdef Q_OS_WIN
    // Windows' word sort passes over hyphens and apostrophes but counts them on a tie
    // ("a-b" after "ab", before "ac"): no table of weights gives that.
    EXPECT_FALSE(TextCollation(kSpanish).hasAsciiFastPath());
#else
    EXPECT_TRUE(TextCollation(kSpanish).hasAsciiFastPath());
#endif
    EXPECT_TRUE(TextCollation(QLocale::c()).hasAsciiFastPath());
    // Danish sorts "aa" as "å", after "z"; Czech sorts "ch" after "h".
    EXPECT_FALSE(TextCollation(QLocale(QStringLiteral("da_DK"))).hasAsciiFastPath());
    EXPECT_FALSE(TextCollation(QLocale(QStringLiteral("cs_CZ"))).hasAsciiFastPath());
}

// Rows given by their values in one column "Valor".
class RowOrderTest : public ::testing::Test {
protected:
    void load(const std::vector<std::string>& values) {
        std::vector<std::vector<std::string>> rows;
        for (const std::string& value : values)
            rows.push_back({value});
        Fill(fTable, {QStringLiteral("Valor")}, rows);
        fOrder.reset(&fTable);
    }
    std::vector<std::string> sorted(SortDirection direction) {
        fOrder.setSort(0, direction);
        fOrder.apply();
        return ValuesInOrder(fTable, fOrder);
    }

    DataTable fTable;
    RowOrder fOrder{nullptr, kSpanish};
};

TEST_F(RowOrderTest, NumbersFirstByValueThenTextsInCollationThenEmpties) {
    load({"10", "b", "", "9", "Ábaco", "1,5", "007", " 3 ", "abc", "-2", "ábaco", "zeta", "", "1.0",
          "1", "Zeta"});
    // Numbers are what the workbook makes numbers with the column's mark, here the
    // comma (" 3 " is 3; "007", a code, and "1.0", no number with that mark, stay
    // text); texts ignore case and put accents after the plain letter; equal keys
    // ("zeta" and "Zeta", "Ábaco" and "ábaco") keep file order.
    EXPECT_EQ(sorted(SortDirection::Ascending),
              std::vector<std::string>({"-2", "1", "1,5", " 3 ", "9", "10", "007", "1.0", "Ábaco",
                                        "ábaco", "abc", "b", "zeta", "Zeta", "", ""}));
    EXPECT_EQ(sorted(SortDirection::Descending),
              std::vector<std::string>({"", "", "zeta", "Zeta", "b", "abc", "Ábaco", "ábaco", "1.0",
                                        "007", "10", "9", " 3 ", "1,5", "1", "-2"}));
    EXPECT_EQ(fOrder.sortField(), 0);
    EXPECT_EQ(sorted(SortDirection::None),
              std::vector<std::string>({"10", "b", "", "9", "Ábaco", "1,5", "007", " 3 ", "abc",
                                        "-2", "ábaco", "zeta", "", "1.0", "1", "Zeta"}));
    EXPECT_EQ(fOrder.sortField(), -1);
}

// Thousands of values, many repeated, ASCII codes longer than the packed weights and
// accented names mixed: each neighbour pair in the collator's order, ties in file order.
TEST_F(RowOrderTest, ManyValuesSortAsTheCollatorSaysAndStayStable) {
    QRandomGenerator random(11);
    std::vector<std::string> values;
    for (int i = 0; i < 6000; ++i) {
        const quint32 n = random.bounded(2500);
        switch (random.bounded(3)) {
        case 0:
            values.push_back("REFERENCIA-LARGA-" + std::to_string(n % 700) + "-x");
            break;
        case 1:
            values.push_back((n % 2 ? "Núñez " : "nuñez ") + std::to_string(n % 300));
            break;
        default:
            values.push_back(std::to_string(n % 50) + (n % 3 ? "" : ",5"));
        }
    }
    load(values);
    QCollator collator(kSpanish);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const SortDirection direction : {SortDirection::Ascending, SortDirection::Descending}) {
        fOrder.setSort(0, direction);
        fOrder.apply();
        const std::vector<qint64>& rows = fOrder.rows();
        ASSERT_EQ(rows.size(), values.size());
        const int sign = direction == SortDirection::Ascending ? 1 : -1;
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::string_view a = fTable.value(rows[i - 1], 0);
            const std::string_view b = fTable.value(rows[i], 0);
            const DecimalMark mark = fTable.fields()[0].decimalMark;
            const std::optional<double> na = SheetNumber(a, mark);
            const std::optional<double> nb = SheetNumber(b, mark);
            int order;
            if (na && nb)
                order = *na < *nb ? -1 : *na > *nb ? 1 : 0;
            else if (na || nb)
                order = na ? -1 : 1;
            else
                order = collator.compare(QString::fromUtf8(a), QString::fromUtf8(b));
            ASSERT_LE(sign * order, 0) << a << " / " << b;
            if (order == 0) {
                ASSERT_LT(rows[i - 1], rows[i]) << a << " / " << b;
            }
        }
    }
}

TEST_F(RowOrderTest, ClickingATitleCyclesTheDirection) {
    EXPECT_EQ(RowOrder::NextDirection(SortDirection::None), SortDirection::Ascending);
    EXPECT_EQ(RowOrder::NextDirection(SortDirection::Ascending), SortDirection::Descending);
    EXPECT_EQ(RowOrder::NextDirection(SortDirection::Descending), SortDirection::None);
}

TEST_F(RowOrderTest, SortingAnotherColumnReplacesTheFirstAndKeepsFileOrderForTies) {
    Fill(fTable, {QStringLiteral("Grupo"), QStringLiteral("Nombre")},
         {{"2", "Ana"}, {"1", "Luis"}, {"2", "Bea"}, {"1", "Abel"}});
    fOrder.reset(&fTable);
    fOrder.setSort(0, SortDirection::Ascending);
    fOrder.apply();
    EXPECT_EQ(ValuesInOrder(fTable, fOrder, 1),
              std::vector<std::string>({"Luis", "Abel", "Ana", "Bea"}));
    fOrder.setSort(1, SortDirection::Descending);
    fOrder.apply();
    EXPECT_EQ(fOrder.sortField(), 1);
    EXPECT_EQ(ValuesInOrder(fTable, fOrder, 1),
              std::vector<std::string>({"Luis", "Bea", "Ana", "Abel"}));
}

TEST_F(RowOrderTest, FiltersOfSeveralColumnsCombine) {
    Fill(fTable, {QStringLiteral("Nombre"), QStringLiteral("Provincia")},
         {{"Ángel Núñez", "Cádiz"},
          {"ANA", "Cádiz"},
          {"Juana", "León"},
          {"Mariana", ""},
          {"Luis", "cádiz"},
          {"Bea", "Cádiz"}});
    fOrder.reset(&fTable);
    const auto names = [&] {
        fOrder.apply();
        return ValuesInOrder(fTable, fOrder, 0);
    };

    // Contains, ignoring case, also for letters beyond ASCII.
    fOrder.setTextFilter(0, QStringLiteral("an"));
    EXPECT_EQ(names(), std::vector<std::string>({"ANA", "Juana", "Mariana"}));
    fOrder.setTextFilter(0, QStringLiteral("ÁNGEL"));
    EXPECT_EQ(names(), std::vector<std::string>({"Ángel Núñez"}));
    fOrder.setTextFilter(0, QStringLiteral("ñ"));
    EXPECT_EQ(names(), std::vector<std::string>({"Ángel Núñez"}));

    // Exact values, the empty one included; both filters must pass.
    fOrder.setTextFilter(0, QStringLiteral("a"));
    fOrder.setValueFilter(1, {QStringLiteral("Cádiz"), QString()});
    EXPECT_TRUE(fOrder.hasFilter(0));
    EXPECT_TRUE(fOrder.hasFilter(1));
    EXPECT_EQ(names(), std::vector<std::string>({"ANA", "Mariana", "Bea"}));

    // A field takes the filter set last; clearing leaves the others.
    fOrder.setTextFilter(1, QStringLiteral("LEÓN"));
    EXPECT_EQ(names(), std::vector<std::string>({"Juana"}));
    fOrder.setTextFilter(1, QString());
    EXPECT_FALSE(fOrder.hasFilter(1));
    // "Á" is no "a": case is ignored, accents are not.
    EXPECT_EQ(names(), std::vector<std::string>({"ANA", "Juana", "Mariana", "Bea"}));
    fOrder.setValueFilter(0, {QStringLiteral("Luis")});
    EXPECT_EQ(names(), std::vector<std::string>({"Luis"}));
    fOrder.setValueFilter(0, {});
    EXPECT_EQ(names().size(), 6u);
    fOrder.setTextFilter(0, QStringLiteral("zz"));
    EXPECT_TRUE(names().empty());
    fOrder.clearFilters();
    EXPECT_FALSE(fOrder.hasFilter(0));
    EXPECT_EQ(names().size(), 6u);
}

TEST_F(RowOrderTest, SortAppliesToTheFilteredRows) {
    load({"30", "Cádiz", "7", "cadiz", "", "100", "León"});
    fOrder.setTextFilter(0, QStringLiteral("0"));
    fOrder.setSort(0, SortDirection::Descending);
    fOrder.apply();
    EXPECT_EQ(ValuesInOrder(fTable, fOrder), std::vector<std::string>({"100", "30"}));
    fOrder.setTextFilter(0, QStringLiteral("c"));
    fOrder.setSort(0, SortDirection::Ascending);
    fOrder.apply();
    // An accent counts after the letters: "cadiz" before "Cádiz", whatever the file order.
    EXPECT_EQ(ValuesInOrder(fTable, fOrder), std::vector<std::string>({"cadiz", "Cádiz"}));
}

TEST_F(RowOrderTest, ACancelledApplyKeepsThePreviousOrder) {
    load({"b", "a", "c"});
    fOrder.setSort(0, SortDirection::Ascending);
    fOrder.apply();
    const std::vector<qint64> before = fOrder.rows();
    fOrder.setSort(0, SortDirection::Descending);
    int reports = 0;
    EXPECT_THROW(fOrder.apply([&](double share) {
        EXPECT_GE(share, 0.0);
        EXPECT_LE(share, 1.0);
        if (++reports == 2)
            throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    EXPECT_EQ(fOrder.rows(), before);
    fOrder.apply();
    EXPECT_EQ(ValuesInOrder(fTable, fOrder), std::vector<std::string>({"c", "b", "a"}));
}

TEST_F(RowOrderTest, ResetGivesFileOrderWithoutSortOrFilters) {
    load({"b", "a"});
    fOrder.setSort(0, SortDirection::Ascending);
    fOrder.setTextFilter(0, QStringLiteral("a"));
    fOrder.apply();
    EXPECT_EQ(fOrder.rows(), std::vector<qint64>({1}));
    fOrder.reset(&fTable);
    EXPECT_EQ(fOrder.rows(), std::vector<qint64>({0, 1}));
    EXPECT_EQ(fOrder.sortDirection(), SortDirection::None);
    EXPECT_FALSE(fOrder.hasFilter(0));

    // No table, a closed one, or fields it lacks: no rows, no failure.
    fOrder.reset(nullptr);
    fOrder.apply();
    EXPECT_TRUE(fOrder.rows().empty());
    EXPECT_TRUE(fOrder.distinctValues(0, 10).empty());
    fTable.close();
    fOrder.reset(&fTable);
    fOrder.setSort(3, SortDirection::Ascending);
    fOrder.apply();
    EXPECT_TRUE(fOrder.rows().empty());
    load({"x"});
    fOrder.setSort(5, SortDirection::Ascending);
    fOrder.setTextFilter(-1, QStringLiteral("q"));
    fOrder.apply();
    EXPECT_EQ(fOrder.rows(), std::vector<qint64>({0}));
}

TEST_F(RowOrderTest, DistinctValuesInSortOrderUpToTheLimit) {
    load({"b", "10", "", "Ábaco", "2", "b", "B", "", "007", "ábaco"});
    bool truncated = true;
    // Exact values are distinct: "b" and "B" are both offered, in file order.
    EXPECT_EQ(fOrder.distinctValues(0, 100, &truncated),
              QStringList({"2", "10", "007", "Ábaco", "ábaco", "b", "B", ""}));
    EXPECT_FALSE(truncated);
    EXPECT_EQ(fOrder.distinctValues(0, 3, &truncated), QStringList({"2", "10", "007"}));
    EXPECT_TRUE(truncated);
    EXPECT_EQ(fOrder.distinctValues(0, 8, &truncated).size(), 8);
    EXPECT_FALSE(truncated);
    // A value taken from the list filters exactly that value.
    fOrder.setValueFilter(0, {fOrder.distinctValues(0, 100)[3]});
    fOrder.apply();
    EXPECT_EQ(ValuesInOrder(fTable, fOrder), std::vector<std::string>({"Ábaco"}));
}

TEST(SheetNumber, FollowsTheWorkbooksNumberCellsWithTheColumnsMark) {
    using enum DecimalMark;
    const struct {
        const char* value;
        DecimalMark mark;
        std::optional<double> number;
    } cases[] = {{"12", dmComma, 12},
                 {" -3,5 ", dmComma, -3.5},
                 {"+0.25", dmPoint, 0.25},
                 {"1.000", dmComma, 1000},
                 {"1.000", dmPoint, 1},
                 {"1.234,5", dmComma, 1234.5},
                 {"1.234,5", dmPoint, std::nullopt},
                 {"007", dmComma, std::nullopt},
                 {"", dmComma, std::nullopt},
                 {"12/03/2024", dmComma, std::nullopt},
                 {"1234567890123456", dmPoint, std::nullopt},
                 {"abc", dmPoint, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SheetNumber(c.value, c.mark), c.number);
    }
}

} // namespace
