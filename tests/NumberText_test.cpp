/*
 * Checks that NumberText writes exactly the shortest round-trip text that std::to_chars writes for
 * the same double. It may be given the count of decimals of the text the value came from. Ours and
 * Library fill same-size stack buffers of kNumberTextRoom chars and turn the returned end pointer
 * into a string, so every comparison is of whole texts. Fixed edge values, random bit patterns and
 * random decimal numbers are all compared, and a decimals hint, right or wrong, must never change
 * the output. The DecimalNumber overload is checked against the double its own decimal text parses
 * to.
 */
#include "xlsx/NumberText.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tabulix::xlsx {
namespace {

// A decimals of -1 is the no-hint default, also used by the random test for raw bit patterns; the
// returned pointer ends the string.
std::string Ours(double value, int decimals = -1) {
    char text[kNumberTextRoom];
    return {text, NumberText(text, text + sizeof text, value, decimals)};
}

// With no format argument std::to_chars writes the shortest text that reads back as the same
// double: the reference every test compares against.
std::string Library(double value) {
    char text[kNumberTextRoom];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

TEST(NumberTextTest, WritesWhatTheLibraryWritesAtTheEdges) {
    // Zero of both signs, values with up to and beyond 15 significant digits, small magnitudes
    // near 1e-5 and 1e-4, and the smallest, largest, subnormal and most negative doubles.
    const double cases[] = {0.0,
                            -0.0,
                            1,
                            -1,
                            0.1 + 0.2,
                            1200,
                            1e14,
                            99999999999999.9,
                            999999999999999,
                            1e15,
                            123456789012345678.0,
                            1e-5,
                            1.5e-5,
                            9.99999e-6,
                            0.0001,
                            0.00012,
                            0.001,
                            100000,
                            1234567,
                            -2.258999999999975,
                            535.45,
                            44197,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::lowest()};
    for (const double value : cases)
        EXPECT_EQ(Ours(value), Library(value)) << Library(value);
    // Told decimals, right, too few, too many or out of range, change nothing.
    const struct {
        double value;
        int decimals;
    } told[] = {{535.45, 2},    {535.45, 1},   {535.45, 5},   {1200, 0},   {1200, 3},
                {0.1 + 0.2, 1}, {0.00012, 5},  {1.5e-5, 6},   {15e6, 0},   {-2.5, 1},
                {44197, 0},     {123.456, 22}, {123.456, 23}, {1e-300, 2}, {0.0, 0}};
    for (const auto& c : told)
        EXPECT_EQ(Ours(c.value, c.decimals), Library(c.value)) << c.value << " " << c.decimals;
}

// Decimals of every length and size, as files hold them, and doubles of every bit pattern.
TEST(NumberTextTest, WritesWhatTheLibraryWritesForAnyValue) {
    // The fixed seed 29 draws the same values on every run, so a failure repeats.
    QRandomGenerator random(29);
    for (int i = 0; i < 300000; ++i) {
        double value = 0;
        int decimals = -1; // those of the text the value was read from
        // One value in three is a raw 64-bit pattern; infinities and NaNs are skipped, as only
        // finite values are compared.
        if (i % 3 == 0) {
            value = std::bit_cast<double>(random.generate64());
            if (!std::isfinite(value))
                continue;
        } else {
            const int digits = 1 + int(random.bounded(17));
            std::uint64_t whole = 0;
            for (int k = 0; k < digits; ++k)
                whole = whole * 10 + random.bounded(10);
            // bounded(24) gives 0 to 23, so decimals runs from -4 to 19; a negative count
            // multiplies, e.g. 12 with -4 becomes 12 / 10^-4 = 120000.
            decimals = int(random.bounded(24)) - 4;
            value = double(whole) / std::pow(10.0, decimals);
            if (random.bounded(2))
                value = -value;
        }
        // Each value is written three ways: with no hint, with the decimals of the text it came
        // from, and with a random guess from -1 to 23; all three must equal the library's text.
        ASSERT_EQ(Ours(value), Library(value)) << Library(value);
        ASSERT_EQ(Ours(value, decimals), Library(value)) << Library(value) << " " << decimals;
        const int guess = int(random.bounded(25)) - 1;
        ASSERT_EQ(Ours(value, guess), Library(value)) << Library(value) << " " << guess;
    }
}

// A number known by its decimal text is written as the double that text reads as: any
// digits, trailing zeros, decimals up to 22, tiny values and both signs.
TEST(NumberTextTest, ADecimalIsWrittenAsTheDoubleItReadsAs) {
    QRandomGenerator random(31);
    // Rebuilds the decimal text of a DecimalNumber from its digits, decimals and sign, parses it
    // with from_chars, and expects NumberText's text for the number to equal the library's text of
    // that double.
    const auto check = [](const DecimalNumber& number) {
        // The digits with the point before the last `decimals` of them, zeros in front
        // where there are fewer digits than that.
        const std::string digits = std::to_string(number.digits);
        // Zeros in front leave at least one digit before the point: digits 1 with 5 decimals pads
        // to 000001, then splits into 0 and 00001, giving 0.00001.
        std::string padded(size_t(std::max(0, number.decimals + 1 - int(digits.size()))), '0');
        padded += digits;
        const size_t point = padded.size() - size_t(number.decimals);
        std::string text = padded.substr(0, point);
        if (number.decimals > 0) {
            text += '.';
            text += padded.substr(point);
        }
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        // Adding 0.0 turns -0.0 into +0.0, so a negative zero such as {0, 0, true} is expected to
        // be written as plain 0.
        value = (number.negative ? -value : value) + 0.0;
        char ours[kNumberTextRoom];
        const std::string got(ours, NumberText(ours, ours + sizeof ours, number));
        ASSERT_EQ(got, Library(value)) << text;
    };
    for (const DecimalNumber number :
         {DecimalNumber{0, 0, true}, DecimalNumber{0, 3, false}, DecimalNumber{1500, 2, false},
          DecimalNumber{15000000, 0}, DecimalNumber{1, 5, true}, DecimalNumber{1, 6, false},
          DecimalNumber{999999999999999, 22, false}, DecimalNumber{44197, 0, false}})
        check(number);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + int(random.bounded(15));
        std::uint64_t whole = 0;
        for (int k = 0; k < digits; ++k)
            whole = whole * 10 + random.bounded(10);
        // Up to 15 random digits, 0 to 22 decimals and either sign.
        check({whole, int(random.bounded(23)), random.bounded(2) == 1});
    }
}

} // namespace
} // namespace tabulix::xlsx
