#include "engine/CsvSplit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

using tabulix::CsvSeparatorFromText;
using tabulix::CsvSplitter;
using tabulix::SplitCsvLine;
using tabulix::ValidateSeparatorText;

namespace {

using Fields = std::vector<std::string>;

// Written with "," as the separator; each case also runs with the other separators
// below, the "," replaced by them in the line and in the fields.
struct PortableCase {
    const char* name;
    std::string line;
    Fields fields;
};

const std::vector<PortableCase> kPortableCases = {
    {"three_fields", "a,b,c", {"a", "b", "c"}},
    {"empty_middle", "a,,c", {"a", "", "c"}},
    {"ends_in_separator", "a,b,", {"a", "b", ""}},
    {"starts_with_separator", ",a", {"", "a"}},
    {"separator_alone", ",", {"", ""}},
    {"separators_only", ",,,", {"", "", "", ""}},
    {"empty_line", "", {}},
    {"no_separator", "abc", {"abc"}},
    {"separator_inside_quotes", "\"a,b\",c", {"a,b", "c"}},
    {"doubled_mark", "\"a\"\"b\",x", {"a\"b", "x"}},
    {"empty_quoted", "\"\",x", {"", "x"}},
    {"empty_quoted_last", "a,\"\"", {"a", ""}},
    {"text_after_closing_mark", "\"abc\"def,x", {"abc", "def", "x"}},
    {"mark_inside_plain_field", "a\"b,c", {"a\"b", "c"}},
    {"unclosed", "\"abc", {"abc"}},
    {"unclosed_after_doubled_mark", "\"a\"\",b", {"a\",b"}},
    {"unclosed_last_field", "a,\"b", {"a", "b"}},
    {"opening_mark_alone", "\"", {""}},
    {"three_marks", "\"\"\"", {"\""}},
    {"quoted_then_separator_at_end", "\"a\",", {"a", ""}},
    // The two lines of a quoted field with a line end in it (TextFileReader_test):
    // a field in quotes never spans lines.
    {"quoted_field_cut_by_line_end_first_half", "\"a", {"a"}},
    {"quoted_field_cut_by_line_end_second_half", "b\",c", {"b\"", "c"}},
    {"two_collapsed_fields", "\"a\"\"b\",\"c\"\"\"\"d\",e", {"a\"b", "c\"\"d", "e"}},
    {"collapsed_then_text_after_mark", "\"a\"\"b\"c\"\"d,e", {"a\"b", "c\"\"d", "e"}},
    {"non_ascii_text", "Año,\"Señal, ñ\",€", {"Año", "Señal, ñ", "€"}},
    {"blanks_kept_with_tab", "\ta\t,\tb", {"\ta\t", "\tb"}},
    // Longer than one step of the separator and quote searches.
    {"fields_longer_than_a_search_step",
     std::string(20, 'a') + ",\"" + std::string(20, 'b') + ",\"\"" + std::string(20, 'c') + "\"," +
         std::string(33, 'd'),
     {std::string(20, 'a'), std::string(20, 'b') + ",\"" + std::string(20, 'c'),
      std::string(33, 'd')}},
};

struct Separator {
    const char* name;
    char32_t character;
    std::string utf8;
};

const std::vector<Separator> kSeparators = {
    {"comma", U',', ","}, {"semicolon", U';', ";"},    {"tab", U'\t', "\t"}, {"bar", U'|', "|"},
    {"blank", U' ', " "}, {"section_sign", U'§', "§"}, {"euro", U'€', "€"},  {"emoji", U'😀', "😀"},
};

std::string Replaced(std::string text, const std::string& separator) {
    std::string result;
    for (const char c : text) {
        result += c == ',' ? separator : std::string(1, c);
    }
    return result;
}

// Splits line both ways, checking the byte splitter and the QString split agree.
void ExpectSplit(const std::string& line, char32_t separator, const Fields& expected) {
    CsvSplitter splitter(separator);
    Fields fields;
    for (const std::string_view field : splitter.split(line)) {
        fields.emplace_back(field);
    }
    EXPECT_EQ(fields, expected);

    QStringList expectedTexts;
    for (const std::string& field : expected) {
        expectedTexts.append(QString::fromStdString(field));
    }
    EXPECT_EQ(SplitCsvLine(QString::fromStdString(line), separator), expectedTexts);
}

} // namespace

TEST(CsvSplit, SplitsEveryCaseWithEverySeparator) {
    for (const Separator& separator : kSeparators) {
        for (const PortableCase& testCase : kPortableCases) {
            // A case that holds the separator's character as text would mean something else.
            if (separator.utf8 != "," && testCase.line.find(separator.utf8) != std::string::npos) {
                continue;
            }
            SCOPED_TRACE(std::string(testCase.name) + " / " + separator.name);
            Fields fields;
            for (const std::string& field : testCase.fields) {
                fields.push_back(Replaced(field, separator.utf8));
            }
            ExpectSplit(Replaced(testCase.line, separator.utf8), separator.character, fields);
        }
    }
}

TEST(CsvSplit, SplitsCasesOfOneSeparator) {
    struct Case {
        const char* name;
        char32_t separator;
        std::string line;
        Fields fields;
    };
    const std::vector<Case> cases = {
        {"blanks_kept", U',', " a , b ", {" a ", " b "}},
        {"blank_after_closing_mark", U',', "\"a\" ,b", {"a", " ", "b"}},
        {"blank_before_opening_mark", U',', " \"a\",b", {" \"a\"", "b"}},
        {"blank_separator_with_quotes", U' ', "\"a b\" c", {"a b", "c"}},
        {"mark_as_separator", U'"', "a\"b\"", {"a", "b", ""}},
        {"mark_as_separator_starts_quote", U'"', "\"a\"b", {"a", "b"}},
        {"mark_as_separator_doubled", U'"', "\"a\"\"b", {"a\"b"}},
        {"multibyte_separator_in_accented_text", U'§', "é§ü§", {"é", "ü", ""}},
        {"multibyte_separator_lead_byte_alone", U'§', "\xC2x§y", {"\xC2x", "y"}},
        {"line_feed_separator_never_in_a_line", U'\n', "a,b", {"a,b"}},
        {"surrogate_falls_back_to_comma", char32_t(0xD800), "a,b", {"a", "b"}},
        {"past_unicode_falls_back_to_comma", char32_t(0x110000), "a,b", {"a", "b"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExpectSplit(testCase.line, testCase.separator, testCase.fields);
    }
}

// Rows of many short fields are split 16 bytes at a time, with quotation marks and
// separators anywhere in a step, in its last byte or in none: random lines of every
// length against the same lines with a separator of two bytes, which the general
// reading of fields splits.
TEST(CsvSplit, RandomLinesSplitAsWithASeparatorOfTwoBytes) {
    std::mt19937 random(11);
    const std::string pieces[] = {"a", "bc", ",", ",", ",", "\"", "\"\"", " ", "\xC3\xB1"};
    CsvSplitter bytes(U',');
    CsvSplitter general(U'§');
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        const int count = int(random() % 60);
        for (int k = 0; k < count; ++k)
            line += pieces[random() % std::size(pieces)];
        Fields fields;
        for (const std::string_view field : bytes.split(line))
            fields.emplace_back(field);
        const std::string withTwoBytes = Replaced(line, "§");
        Fields expected;
        for (const std::string_view field : general.split(withTwoBytes)) {
            std::string text(field);
            for (size_t at; (at = text.find("§")) != std::string::npos;)
                text.replace(at, std::string_view("§").size(), ",");
            expected.push_back(text);
        }
        ASSERT_EQ(fields, expected) << line;
        ASSERT_EQ(bytes.quotedFields(), general.quotedFields()) << line;
    }
}

TEST(CsvSplit, ReusesItsBuffersFromLineToLine) {
    CsvSplitter splitter(U',');
    const std::string longLine = "\"" + std::string(100000, 'x') + "\"\"\"," + "y";
    const auto& first = splitter.split(longLine);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], std::string(100000, 'x') + "\"");
    EXPECT_EQ(first[1], "y");

    const auto& second = splitter.split("\"p\"\"q\",r");
    EXPECT_EQ(std::vector<std::string_view>(second.begin(), second.end()),
              (std::vector<std::string_view>{"p\"q", "r"}));
    EXPECT_TRUE(splitter.split("").empty());
}

// The split names its quoted fields, whichever way the quotation ends, and forgets
// them on the next line.
TEST(CsvSplit, NamesTheQuotedFieldsOfEachLine) {
    struct Case {
        const char* name;
        char32_t separator;
        std::string line;
        std::vector<std::size_t> quoted;
    };
    const std::vector<Case> cases = {
        {"none", U',', "a,23.110,b", {}},
        {"plain and doubled marks", U',', "\"1,5\",x,\"a\"\"b\"", {0, 2}},
        {"text after the closing mark is plain", U',', "\"a\"b,c", {0}},
        {"a mark inside a plain field", U',', "a\"b,\"c", {1}},
        {"unclosed", U';', "x;\"rest;of", {1}},
        {"multibyte separator", U'§', "\"a\"§b§\"c\"", {0, 2}},
    };
    CsvSplitter splitter(U',');
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CsvSplitter own(testCase.separator);
        own.split(testCase.line);
        EXPECT_EQ(own.quotedFields(), testCase.quoted);
        // The same splitter line after line: nothing of the line before stays.
        if (testCase.separator == U',') {
            splitter.split(testCase.line);
            EXPECT_EQ(splitter.quotedFields(), testCase.quoted);
        }
    }
}

TEST(CsvSplit, SeparatorTextIsValidatedAndTurnedIntoACharacter) {
    struct Case {
        QString text;
        bool accepted;
        char32_t separator; // what a split uses
    };
    const std::vector<Case> cases = {
        {"TAB", true, U'\t'},
        {"tab", true, U'\t'},
        {"Tab", true, U'\t'},
        {"tAB", true, U'\t'},
        {",", true, U','},
        {";", true, U';'},
        {" ", true, U' '},
        {"|", true, U'|'},
        {"\t", true, U'\t'},
        {"\"", true, U'"'},
        {"§", true, U'§'},
        {QString::fromUtf8("😀"), true, U'😀'},
        {"", true, U','},
        {"TABS", false, U','},
        {";;", false, U','},
        {"TA", false, U','},
        {" TAB", false, U','},
        {QString(QChar(0xD800)), false, U','},
        // Only A to Z count as the letters of TAB: a full-width B does not.
        {QString::fromUtf8("TAＢ"), false, U','},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(ValidateSeparatorText(testCase.text),
                  testCase.accepted ? QString() : QStringLiteral("Separador no permitido"));
        EXPECT_EQ(CsvSeparatorFromText(testCase.text), testCase.separator);
    }
}
