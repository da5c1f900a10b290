#include "xlsx/NumberText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace tabulix::xlsx {

namespace {

// Up to 15 significant digits every decimal has a double of its own, so the one such
// decimal that reads back as the value is its shortest text.
constexpr double kFifteenDigits = 1e15;
constexpr int kPowersOfTen = int(std::size(kExactPowersOfTen));

// Whether whole / 10^decimals reads back as magnitude, scaled the nearest whole number
// to magnitude * 10^decimals, below 10^15. whole and 10^decimals are exact doubles and
// the division rounds once, so the check is exact.
bool ReadsBackAs(double magnitude, int decimals, double& scaled) {
    scaled = std::nearbyint(magnitude * kExactPowersOfTen[decimals]);
    return scaled < kFifteenDigits && scaled / kExactPowersOfTen[decimals] == magnitude;
}

// The decimal whole / 10^decimals that reads back as magnitude, with whole below 10^15 and
// the fewest decimals; false when there is none.
bool ShortDecimal(double magnitude, std::uint64_t& whole, int& decimals) {
    // From 1e-5 up, the scaled value reaches 10^15 by 20 decimals at the latest.
    for (decimals = 0; decimals < kPowersOfTen; ++decimals) {
        double scaled = 0;
        if (ReadsBackAs(magnitude, decimals, scaled)) {
            whole = std::uint64_t(scaled);
            // With the fewest decimals the last digit is never a zero; should rounding
            // ever say otherwise, the library decides.
            return decimals == 0 || whole % 10 != 0;
        }
        if (scaled >= kFifteenDigits)
            return false;
    }
    return false;
}

// The same with the decimals told: one check instead of a search. Trailing zeros are
// dropped, as the same decimal with fewer of them reads back alike.
bool ToldDecimal(double magnitude, int told, std::uint64_t& whole, int& decimals) {
    double scaled = 0;
    if (!ReadsBackAs(magnitude, told, scaled))
        return false;
    whole = std::uint64_t(scaled);
    decimals = told;
    while (decimals > 0 && whole % 10 == 0) {
        whole /= 10;
        --decimals;
    }
    return true;
}

// Of any whole number: its bit length gives the count or one less, told apart by one
// comparison, where a search over the powers of ten took up to fourteen.
int DigitCount(std::uint64_t whole) {
    // 10^0 to 10^19: a 64-bit number has at most 20 digits.
    static constexpr std::array<std::uint64_t, 20> kPowers = [] {
        std::array<std::uint64_t, 20> powers{};
        std::uint64_t power = 1;
        for (std::uint64_t& entry : powers) {
            entry = power;
            power *= 10;
        }
        return powers;
    }();
    // | 1 keeps every count and gives 0 the count of 1.
    const std::uint64_t number = whole | 1;
    const int atLeast = int((std::bit_width(number) * 1233) >> 12); // bits * log10(2)
    return atLeast + (number >= kPowers[size_t(atLeast)] ? 1 : 0);
}

// "00" to "99": two digits per division by a hundred halve the divisions.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

char* PutTwoDigits(char* at, std::uint64_t pair) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * pair, 2);
    return at;
}

// whole / 10^decimals in fixed form, its digits written from the right: no buffer to
// copy from, as this runs for most numbers of a sheet.
char* PutFixed(char* out, std::uint64_t whole, int count, int decimals) {
    char* const end = out + (decimals == 0 ? count : count > decimals ? count + 1 : decimals + 2);
    char* at = end;
    int fraction = decimals;
    for (; fraction >= 2; fraction -= 2) {
        at = PutTwoDigits(at, whole % 100);
        whole /= 100;
    }
    if (fraction == 1) {
        *--at = char('0' + whole % 10);
        whole /= 10;
    }
    if (decimals > 0)
        *--at = '.';
    // The integer part, "0" when there is none.
    for (; whole >= 100; whole /= 100)
        at = PutTwoDigits(at, whole % 100);
    if (whole >= 10)
        PutTwoDigits(at, whole);
    else
        *--at = char('0' + whole);
    return end;
}

// d[.ddd]e±XX, as printf's %e writes it: the exponent has two digits at least, and the
// magnitudes handled here never need a third.
char* PutExponent(char* out, std::uint64_t whole, int significant, int exponent) {
    char digits[24] = {};
    std::to_chars(digits, digits + sizeof digits, whole);
    *out++ = digits[0];
    if (significant > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, size_t(significant - 1));
        out += significant - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int size = exponent < 0 ? -exponent : exponent;
    *out++ = char('0' + size / 10);
    *out++ = char('0' + size % 10);
    return out;
}

// The decimal whole / 10^shortest, from 1e-5 up and with the fewest decimals, as the
// library writes it.
char* PutShortest(char* out, bool negative, std::uint64_t whole, int count, int shortest) {
    int significant = count;
    if (shortest == 0)
        for (std::uint64_t rest = whole; significant > 1 && rest % 10 == 0; rest /= 10)
            --significant;
    const int exponent = count - 1 - shortest;
    const int fixedSize = shortest == 0 ? count : count > shortest ? count + 1 : shortest + 2;
    const int exponentSize = significant + (significant > 1 ? 1 : 0) + 4;

    if (negative)
        *out++ = '-';
    return fixedSize <= exponentSize ? PutFixed(out, whole, count, shortest)
                                     : PutExponent(out, whole, significant, exponent);
}

} // namespace

char* NumberText(char* first, char* last, double value, int decimals) {
    const double magnitude = std::fabs(value);
    std::uint64_t whole = 0;
    int shortest = 0;
    // Below 1e-5 the exponent form needs care this path does not take.
    const bool found = magnitude >= 1e-5 && magnitude < kFifteenDigits &&
                       (decimals >= 0 && decimals < kPowersOfTen
                            ? ToldDecimal(magnitude, decimals, whole, shortest)
                            : ShortDecimal(magnitude, whole, shortest));
    if (!found)
        return std::to_chars(first, last, value).ptr;
    return PutShortest(first, value < 0, whole, DigitCount(whole), shortest);
}

char* NumberText(char* first, char* last, const DecimalNumber& number) {
    std::uint64_t whole = number.digits;
    int shortest = number.decimals;
    while (shortest > 0 && whole % 10 == 0) {
        whole /= 10;
        --shortest;
    }
    if (whole == 0) { // Excel has no negative zero
        *first = '0';
        return first + 1;
    }
    const int count = DigitCount(whole);
    // Below 1e-5 the library decides, from the double.
    if (count - 1 - shortest < -5) {
        const double magnitude = double(whole) / kExactPowersOfTen[shortest];
        return NumberText(first, last, number.negative ? -magnitude : magnitude);
    }
    return PutShortest(first, number.negative, whole, count, shortest);
}

} // namespace tabulix::xlsx
