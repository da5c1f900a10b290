#include "platform/Utf8.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tabulix::platform::EncodeUtf8;
using tabulix::platform::IsValidUtf8;

TEST(Utf8, TellsWellFormedTextFromTheRest) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    const std::string ascii(40, 'a'); // longer than the word-at-a-time step
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"ascii", ascii, true},
        {"two_bytes", "ñ", true},
        {"three_bytes", "€", true},
        {"four_bytes", "😀", true},
        {"highest_character", "\xF4\x8F\xBF\xBF", true},
        {"mixed_after_long_ascii", ascii + "é" + ascii + "😀", true},
        {"lone_continuation", "\x80", false},
        {"overlong_two_bytes", "\xC0\xAF", false},
        {"overlong_three_bytes", "\xE0\x80\xAF", false},
        {"overlong_four_bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past_unicode", "\xF4\x90\x80\x80", false},
        {"invalid_lead", "\xF5\x80\x80\x80", false},
        {"cut_at_end", ascii + "\xC3", false},
        {"cut_by_ascii", "\xE2\x82" + ascii, false},
        {"bad_third_byte", "\xE2\x82\x41", false},
        {"windows_1252_after_long_ascii", ascii + "\xF1" + ascii, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(IsValidUtf8(testCase.text), testCase.valid);
    }
}

TEST(Utf8, EncodesEveryLength) {
    for (const char32_t c : {U'a', U'ñ', U'€', U'😀', char32_t(0x10FFFF)}) {
        char bytes[4];
        const std::string text(bytes, EncodeUtf8(c, bytes));
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(IsValidUtf8(text));
        EXPECT_EQ(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4(),
                  QList<uint>{static_cast<uint>(c)});
    }
}
