/*
 * Checks the UTF-8 validator against well-formed and malformed byte strings, and the encoder
 * against one character of each encoded length. The first test runs a table of named cases through
 * IsValidUtf8. The second encodes each character into a four-byte buffer, checks that the bytes
 * validate, and decodes them with Qt to confirm the same code point comes back.
 */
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
    std::string enes; // accented text, which the fast pass takes sixteen bytes a step
    // Twenty two-byte characters make 40 bytes, which is more than two sixteen-byte steps of
    // accented text.
    for (int i = 0; i < 20; ++i) {
        enes += "ñ";
    }
    // The "across_step" cases place a sequence over the byte-16 boundary: 15 'a' bytes put the
    // two-byte character at bytes 15–16, and 14 'a' bytes put the four-byte character at bytes
    // 14–17. In "continuation_at_step_start", byte 16 is a continuation byte with no lead before
    // it.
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
        // Sequences across the edge of a sixteen-byte step, and what the fast pass
        // leaves to the byte-by-byte check in the middle of long accented text.
        {"two_bytes_across_step", std::string(15, 'a') + "ñ" + ascii, true},
        {"four_bytes_across_step", std::string(14, 'a') + "😀" + ascii, true},
        {"lead_at_step_end_then_ascii", std::string(15, 'a') + "\xC3" + ascii, false},
        {"continuation_at_step_start", std::string(16, 'a') + "\xB1" + ascii, false},
        {"longer_sequences_among_accents", enes + "€" + enes + "😀" + enes, true},
        {"overlong_among_accents", enes + "\xC1\xB1" + enes, false},
        {"windows_1252_among_accents", enes + "\xF1" + ascii + enes, false},
        {"lead_twice_among_accents", enes + "\xC3\xC3\xB1" + enes, false},
        {"accents_cut_at_end", enes + "\xC3", false},
    };
    for (const Case& testCase : cases) {
        // The trace labels any failing expectation with the case name, and EXPECT lets the loop go
        // on through every case.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(IsValidUtf8(testCase.text), testCase.valid);
    }
}

TEST(Utf8, EncodesEveryLength) {
    // One character for each UTF-8 length from one to four bytes, plus the highest code point
    // 0x10FFFF.
    for (const char32_t c : {U'a', U'ñ', U'€', U'😀', char32_t(0x10FFFF)}) {
        char bytes[4];
        // The return value of EncodeUtf8 is taken as the count of bytes written, so only that many
        // bytes of the four-byte buffer become the string.
        const std::string text(bytes, EncodeUtf8(c, bytes));
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(IsValidUtf8(text));
        // toUcs4 gives the decoded code points, so a wrong length or stray bytes would show as a
        // list other than the single expected value.
        EXPECT_EQ(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4(),
                  QList<uint>{static_cast<uint>(c)});
    }
}
