#include "xlsx/NumberText.h"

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

// The decimal whole / 10^decimals that reads back as magnitude, with whole below 10^15 and
// the fewest decimals; false when there is none. whole and 10^decimals are exact doubles
// and the division rounds once, so the check is exact.
bool ShortDecimal(double magnitude, std::uint64_t& whole, int& decimals) {
    // From 1e-5 up, the scaled value reaches 10^15 by 20 decimals at the latest.
    for (decimals = 0; decimals < int(std::size(kExactPowersOfTen)); ++decimals) {
        const double scaled = std::nearbyint(magnitude * kExactPowersOfTen[decimals]);
        if (scaled >= kFifteenDigits)
            return false;
        if (scaled / kExactPowersOfTen[decimals] == magnitude) {
            whole = std::uint64_t(scaled);
            // With the fewest decimals the last digit is never a zero; should rounding
            // ever say otherwise, the library decides.
            return decimals == 0 || whole % 10 != 0;
        }
    }
    return false;
}

char* PutFixed(char* out, const char* digits, int count, int decimals) {
    if (decimals == 0) {
        std::memcpy(out, digits, size_t(count));
        return out + count;
    }
    if (count > decimals) {
        const int integer = count - decimals;
        std::memcpy(out, digits, size_t(integer));
        out[integer] = '.';
        std::memcpy(out + integer + 1, digits + integer, size_t(decimals));
        return out + count + 1;
    }
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', size_t(decimals - count));
    out += decimals - count;
    std::memcpy(out, digits, size_t(count));
    return out + count;
}

// d[.ddd]e±XX, as printf's %e writes it: the exponent has two digits at least, and the
// magnitudes handled here never need a third.
char* PutExponent(char* out, const char* digits, int significant, int exponent) {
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

} // namespace

char* NumberText(char* first, char* last, double value) {
    const double magnitude = std::fabs(value);
    std::uint64_t whole = 0;
    int decimals = 0;
    // Below 1e-5 the exponent form needs care this path does not take.
    if (!(magnitude >= 1e-5 && magnitude < kFifteenDigits) ||
        !ShortDecimal(magnitude, whole, decimals))
        return std::to_chars(first, last, value).ptr;

    char digits[24];
    const int count = int(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    int significant = count;
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;
    const int exponent = count - 1 - decimals;
    const int fixedSize = decimals == 0 ? count : count > decimals ? count + 1 : decimals + 2;
    const int exponentSize = significant + (significant > 1 ? 1 : 0) + 4;

    char* out = first;
    if (value < 0)
        *out++ = '-';
    return fixedSize <= exponentSize ? PutFixed(out, digits, count, decimals)
                                     : PutExponent(out, digits, significant, exponent);
}

} // namespace tabulix::xlsx
