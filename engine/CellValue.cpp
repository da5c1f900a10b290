#include "engine/CellValue.h"

#include "engine/ValueText.h"
#include "xlsx/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace tabulix {

namespace {

// Excel keeps 15 significant digits; it drops any further ones when it reads a number.
constexpr int kExcelDigits = 15;
constexpr size_t kGroupDigits = 3;

// The parts of a decimal number text: sign, integer digits, fraction digits.
struct DecimalText {
    bool negative = false;
    // The integer digits, with the thousands separators between their groups when
    // grouped: views only, so that reading a value allocates nothing.
    std::string_view integer;
    size_t integerDigits = 0;
    std::string_view fraction;
};

size_t SkipDigits(std::string_view text, size_t pos) {
    while (pos < text.size() && IsValueDigit(text[pos]))
        ++pos;
    return pos;
}

// True when text is [+-]integer[mark digits], the integer part plain digits or
// grouped in threes by the other mark, with a digit on at least one side of the mark.
bool SplitDecimal(std::string_view text, DecimalMark mark, DecimalText& parts) {
    const char decimal = static_cast<char>(mark);
    const char thousands = mark == DecimalMark::dmComma ? '.' : ',';
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        parts.negative = text[pos] == '-';
        ++pos;
    }
    const size_t integerStart = pos;
    pos = SkipDigits(text, pos);
    parts.integerDigits = pos - integerStart;
    if (pos < text.size() && text[pos] == thousands) {
        if (parts.integerDigits == 0 || parts.integerDigits > kGroupDigits)
            return false;
        while (pos < text.size() && text[pos] == thousands) {
            const size_t groupStart = pos + 1;
            pos = SkipDigits(text, groupStart);
            if (pos - groupStart != kGroupDigits)
                return false;
            parts.integerDigits += kGroupDigits;
        }
    }
    parts.integer = text.substr(integerStart, pos - integerStart);
    if (pos == text.size())
        return parts.integerDigits > 0;
    if (text[pos] != decimal)
        return false;
    const size_t fractionStart = ++pos;
    pos = SkipDigits(text, pos);
    parts.fraction = text.substr(fractionStart, pos - fractionStart);
    return !parts.fraction.empty() && pos == text.size();
}

// whole / 10^decimals in one division: the nearest double to it while whole is below 2^53
// and decimals at most 22 (see QuotientValue).
double Quotient(std::uint64_t whole, size_t decimals) {
    return decimals == 0 ? double(whole) : double(whole) / xlsx::kExactPowersOfTen[decimals];
}

// The value of the parts when it can be had with one division: up to 15 significant
// digits make a whole number below 2^53, and powers of ten up to 10^22 are exact doubles,
// so the quotient is the nearest double to the text, as from_chars gives it (Clinger's
// fast path), without building a buffer to parse. Most values of a file qualify.
// whole: the digits as a whole number. False when the value cannot be had so. (Not an
// optional: the compiler packs one through memory, and reading it back stalls.)
bool QuotientValue(const DecimalText& parts, std::uint64_t& whole, double& quotient) {
    using xlsx::kExactPowersOfTen;
    if (parts.fraction.size() >= std::size(kExactPowersOfTen))
        return false;
    whole = 0;
    int significant = 0;
    const auto take = [&](char digit) {
        whole = whole * 10 + std::uint64_t(digit - '0');
        significant += whole != 0;
    };
    for (const char digit : parts.integer)
        if (IsValueDigit(digit)) // thousands separators are left out
            take(digit);
    for (const char digit : parts.fraction)
        take(digit);
    if (significant > kExcelDigits)
        return false;
    quotient = Quotient(whole, parts.fraction.size());
    return true;
}

// A sign on a magnitude; + 0.0 turns -0 into 0, as Excel has no negative zero.
double Signed(bool negative, double magnitude) {
    return (negative ? -magnitude : magnitude) + 0.0;
}

// The value of the parts, parsed with from_chars so that the process locale plays
// no part: for the values QuotientValue cannot give. excelDigits: as Excel reads a
// text, significant digits past the 15th becoming zeros; otherwise the nearest double
// to all the digits.
double ParsedValue(const DecimalText& parts, bool excelDigits) {
    // Plain numbers fit the local buffer; only long digit runs need more.
    char local[32];
    std::string heap;
    const size_t length = parts.integerDigits + parts.fraction.size() + 2;
    char* digits = local;
    if (length > sizeof local) {
        heap.resize(length);
        digits = heap.data();
    }
    size_t size = 0;
    int significant = 0;
    auto append = [&](char digit) {
        if (significant > 0 || digit != '0')
            ++significant;
        digits[size++] = excelDigits && significant > kExcelDigits ? '0' : digit;
    };
    if (parts.integerDigits == 0)
        digits[size++] = '0'; // ",5"
    for (char digit : parts.integer)
        if (IsValueDigit(digit)) // thousands separators are left out
            append(digit);
    if (!parts.fraction.empty()) {
        digits[size++] = '.';
        for (char digit : parts.fraction)
            append(digit);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits, digits + size, value);
    if (error != std::errc() || end != digits + size || !std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return Signed(parts.negative, value);
}

// The value of the parts, as ParsedValue gives it: with one division where it can be had so.
double DecimalValue(const DecimalText& parts, bool excelDigits) {
    std::uint64_t whole = 0;
    double quotient = 0;
    if (QuotientValue(parts, whole, quotient))
        return Signed(parts.negative, quotient);
    return ParsedValue(parts, excelDigits);
}

// The shape most values have, [+-]digits[mark digits] with at most 15 digits in all and
// nothing around it, read in one pass: its sign, its digits as a whole number and how
// many of them are decimals. False for any other shape (blanks, thousands separators, a
// leading zero, more digits, text), which SplitDecimal reads.
bool ReadPlainDecimal(std::string_view text, DecimalMark mark, bool& negative, std::uint64_t& whole,
                      int& decimals) {
    const char* p = text.data();
    const char* const end = p + text.size();
    negative = p != end && *p == '-';
    if (p != end && (negative || *p == '+'))
        ++p;
    const char* const integerStart = p;
    whole = 0;
    while (p != end && IsValueDigit(*p))
        whole = whole * 10 + std::uint64_t(*p++ - '0');
    const std::ptrdiff_t integerDigits = p - integerStart;
    std::ptrdiff_t fractionDigits = 0;
    if (p != end) {
        if (*p != static_cast<char>(mark))
            return false;
        const char* const fractionStart = ++p;
        while (p != end && IsValueDigit(*p))
            whole = whole * 10 + std::uint64_t(*p++ - '0');
        fractionDigits = p - fractionStart;
        if (p != end || fractionDigits == 0)
            return false;
    }
    const std::ptrdiff_t digits = integerDigits + fractionDigits;
    if (digits == 0 || digits > kExcelDigits || (integerDigits > 1 && *integerStart == '0'))
        return false;
    decimals = int(fractionDigits);
    return true;
}

// Whether any of the 8 bytes in word is a point or a comma.
bool WordHasMark(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const auto hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return (hasZeroByte(word ^ (kOnes * '.')) | hasZeroByte(word ^ (kOnes * ','))) != 0;
}

template <typename Word> std::uint64_t Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Runs on every value of the first pass. Values are short and of every length, so
// they are looked at eight bytes at a time, the last word overlapping the one
// before it, rather than byte by byte with a hard-to-predict end of the loop.
bool HasMark(std::string_view text) {
    const char* p = text.data();
    const size_t size = text.size();
    if (size < 4) {
        for (const char c : text)
            if (c == '.' || c == ',')
                return true;
        return false;
    }
    if (size < 8) // two overlapping halves
        return WordHasMark(Load<std::uint32_t>(p) | Load<std::uint32_t>(p + size - 4) << 32);
    for (size_t at = 0; at + 8 < size; at += 8)
        if (WordHasMark(Load<std::uint64_t>(p + at)))
            return true;
    return WordHasMark(Load<std::uint64_t>(p + size - 8));
}

// Excel would read the number, but the text is kept: a leading zero before another
// digit (a code) or an integer part longer than Excel keeps (an id, a card number).
// A long fraction is no id: it is a double written out in full.
bool KeptAsText(const DecimalText& parts) {
    const bool leadingZero = parts.integerDigits > 1 && parts.integer.front() == '0';
    const bool tooManyDigits = parts.integerDigits > kExcelDigits;
    return leadingZero || tooManyDigits;
}

// A value as runs of digits between marks, so that whether each mark reads it as a
// number is told from one look at its bytes: the sign, the digits before the first mark,
// then each mark and the digits after it. A number has at most four thousands groups
// (more make over 15 integer digits) and a decimal part.
struct MarkedRuns {
    static constexpr int kMaxRuns = 6;
    char firstDigit = 0;
    size_t firstRun = 0;
    int runs = 0;
    char marks[kMaxRuns] = {};
    size_t lengths[kMaxRuns] = {};

    // False when the value holds anything else, or too many marks to be a number.
    bool read(std::string_view text) {
        size_t pos = 0;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        firstDigit = pos < text.size() ? text[pos] : 0;
        size_t end = SkipDigits(text, pos);
        firstRun = end - pos;
        for (pos = end; pos < text.size(); pos = end) {
            if ((text[pos] != '.' && text[pos] != ',') || runs == kMaxRuns)
                return false;
            marks[runs] = text[pos];
            end = SkipDigits(text, pos + 1);
            lengths[runs++] = end - pos - 1;
        }
        return true;
    }

    // ClassifyCellValue(value, mark).kind == ckNumber, by the same rules (SplitDecimal,
    // KeptAsText).
    bool isNumberWith(DecimalMark mark) const {
        const char decimal = static_cast<char>(mark);
        const char thousands = mark == DecimalMark::dmComma ? '.' : ',';
        int run = 0;
        size_t integerDigits = firstRun;
        if (runs > 0 && marks[0] == thousands) {
            if (firstRun == 0 || firstRun > kGroupDigits)
                return false;
            for (; run < runs && marks[run] == thousands; ++run) {
                if (lengths[run] != kGroupDigits)
                    return false;
                integerDigits += kGroupDigits;
            }
        }
        if (run == runs) {
            if (integerDigits == 0)
                return false;
        } else if (marks[run] != decimal || lengths[run] == 0 || run + 1 != runs) {
            return false;
        }
        const bool leadingZero = integerDigits > 1 && firstDigit == '0';
        return !leadingZero && integerDigits <= size_t(kExcelDigits);
    }
};

// The evidence of the shape most marked values have, [+-]digits mark digits with one
// mark and nothing around it, from one look at it: with that mark as the decimal mark
// it is a number of any fraction (KeptAsText aside); as the thousands separator, when
// 1 to 3 digits and then 3 follow. False for any other shape, which MarkedRuns reads.
bool PlainMarkEvidence(std::string_view text, DecimalEvidence& evidence) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char* const integerStart = p;
    while (p != end && IsValueDigit(*p))
        ++p;
    if (p == end) { // no mark: it reads the same either way
        evidence = DecimalEvidence::deNone;
        return true;
    }
    if (*p != '.' && *p != ',')
        return false;
    const char mark = *p;
    const char* const fractionStart = ++p;
    while (p != end && IsValueDigit(*p))
        ++p;
    if (p != end)
        return false;
    const std::ptrdiff_t integerDigits = fractionStart - 1 - integerStart;
    const std::ptrdiff_t fractionDigits = end - fractionStart;
    const bool leadingZero = integerDigits > 1 && *integerStart == '0';
    const bool asDecimal =
        fractionDigits > 0 && integerDigits <= std::ptrdiff_t(kExcelDigits) && !leadingZero;
    // As a group, the digits after the mark make the integer longer: a first zero leads.
    const bool asThousands = integerDigits > 0 && integerDigits <= std::ptrdiff_t(kGroupDigits) &&
                             fractionDigits == std::ptrdiff_t(kGroupDigits) && *integerStart != '0';
    const bool comma = mark == ',' ? asDecimal : asThousands;
    const bool point = mark == '.' ? asDecimal : asThousands;
    evidence = comma && point ? DecimalEvidence::deEither
               : comma        ? DecimalEvidence::deCommaOnly
               : point        ? DecimalEvidence::dePointOnly
                              : DecimalEvidence::deNone;
    return true;
}

// Any value but the plain numbers: blanks around it, thousands groups, long numbers,
// codes, text. On its own, so that the plain numbers save no registers for it.
[[gnu::noinline]] CellValue ClassifyOtherValue(std::string_view utf8, DecimalMark mark) {
    DecimalText parts;
    if (!SplitDecimal(platform::TrimBlanks(utf8), mark, parts))
        return {CellKind::ckText, std::numeric_limits<double>::quiet_NaN()};
    if (KeptAsText(parts))
        return {CellKind::ckText, DecimalValue(parts, true)};
    std::uint64_t whole = 0;
    double quotient = 0;
    if (QuotientValue(parts, whole, quotient))
        return {CellKind::ckNumber, Signed(parts.negative, quotient),
                std::int8_t(parts.fraction.size()), whole};
    return {CellKind::ckNumber, ParsedValue(parts, false)};
}

// Any other value: blanks around it, thousands groups, several marks, text.
[[gnu::noinline]] DecimalEvidence MarkedEvidence(std::string_view utf8) {
    // Without either mark a value reads the same both ways.
    if (!HasMark(utf8))
        return DecimalEvidence::deNone;
    // Only whether each mark reads a number matters here, not the number: the
    // values are left unparsed, as this runs on every value of the file.
    MarkedRuns runs;
    if (!runs.read(platform::TrimBlanks(utf8)))
        return DecimalEvidence::deNone;
    const bool comma = runs.isNumberWith(DecimalMark::dmComma);
    const bool point = runs.isNumberWith(DecimalMark::dmPoint);
    if (comma && point)
        return DecimalEvidence::deEither;
    if (comma)
        return DecimalEvidence::deCommaOnly;
    return point ? DecimalEvidence::dePointOnly : DecimalEvidence::deNone;
}

} // namespace

CellValue ClassifyCellValue(std::string_view utf8, DecimalMark mark) {
    if (utf8.empty())
        return {};
    bool negative = false;
    std::uint64_t whole = 0;
    int decimals = 0;
    if (!ReadPlainDecimal(utf8, mark, negative, whole, decimals))
        return ClassifyOtherValue(utf8, mark);
    return {CellKind::ckNumber, Signed(negative, Quotient(whole, size_t(decimals))),
            std::int8_t(decimals), whole};
}

DecimalEvidence DecimalEvidenceOf(std::string_view utf8) {
    // A number ends in a digit and starts with a sign, a digit or a mark (blanks
    // aside): most texts are told by their two ends, without a look at the rest.
    if (utf8.empty())
        return DecimalEvidence::deNone;
    const char first = utf8.front();
    const char last = utf8.back();
    if (!IsValueDigit(last) && !platform::IsBlankByte(last))
        return DecimalEvidence::deNone;
    if (!IsValueDigit(first) && first != '+' && first != '-' && first != '.' && first != ',' &&
        !platform::IsBlankByte(first))
        return DecimalEvidence::deNone;
    // Most of the rest are plain numbers, told in one look; the others, rarer, in a
    // function of their own, so that the common case saves no registers for them.
    DecimalEvidence plain = DecimalEvidence::deNone;
    if (PlainMarkEvidence(utf8, plain))
        return plain;
    return MarkedEvidence(utf8);
}

bool IsNumericText(const QString& text) {
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!isDigit(c) && c != QLatin1Char('+') && c != QLatin1Char(',') &&
            c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    return text.indexOf(QLatin1Char('-')) <= 0 && isDigit(text.back());
}

} // namespace tabulix
