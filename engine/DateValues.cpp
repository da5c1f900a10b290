#include "engine/DateValues.h"

#include "engine/ValueText.h"
#include "platform/Error.h"
#include "platform/SystemFacts.h"

#include <QLocale>

namespace tabulix {

namespace {

// "1/1/1900" is the shortest date, "2024-01-31T23:59:59" and "12/31/2024 23:59:59"
// the longest.
constexpr size_t kShortestDate = 8;
constexpr size_t kLongestDate = 19;
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9999;
constexpr int kMonths = 12;
constexpr int kSecondsPerDay = 24 * 60 * 60;

// A date value taken apart, before its order is known: first and second are the
// day and the month in either order, or the month and the day after an ISO year.
struct DateParts {
    bool yearFirst = false;
    char separator = 0;
    int year = 0;
    int first = 0;
    int second = 0;
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int secondOfMinute = 0;
};

// Reads digits at pos: at least least and at most most of them; -1 when fewer or more.
int ReadNumber(std::string_view text, size_t& pos, size_t least, size_t most) {
    const size_t start = pos;
    int value = 0;
    while (pos < text.size() && IsValueDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        if (++pos - start > most)
            return -1;
    }
    return pos - start < least ? -1 : value;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// h:mm or h:mm:ss at pos, up to the end of the text, in range.
bool SplitTime(std::string_view text, size_t pos, DateParts& parts) {
    parts.hasTime = true;
    parts.hour = ReadNumber(text, pos, 1, 2);
    if (parts.hour < 0 || !Expect(text, pos, ':'))
        return false;
    parts.minute = ReadNumber(text, pos, 2, 2);
    if (parts.minute < 0)
        return false;
    if (pos < text.size()) {
        if (!Expect(text, pos, ':'))
            return false;
        parts.secondOfMinute = ReadNumber(text, pos, 2, 2);
        if (parts.secondOfMinute < 0)
            return false;
    }
    return pos == text.size() && parts.hour < 24 && parts.minute < 60 && parts.secondOfMinute < 60;
}

// dd/mm/yyyy, with "/", "-" or ".", as SplitDate reads it: the shape of most dates in a
// date column, told at fixed places. False for any other shape.
bool SplitCommonDate(std::string_view value, DateParts& parts) {
    if (value.size() != 10)
        return false;
    const char separator = value[2];
    if ((separator != '/' && separator != '-' && separator != '.') || value[5] != separator)
        return false;
    for (const size_t at : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!IsValueDigit(value[at]))
            return false;
    const auto digit = [&](size_t at) { return value[at] - '0'; };
    parts.separator = separator;
    parts.first = digit(0) * 10 + digit(1);
    parts.second = digit(3) * 10 + digit(4);
    parts.year = ((digit(6) * 10 + digit(7)) * 10 + digit(8)) * 10 + digit(9);
    return true;
}

// True when the value has a date's shape: yyyy-mm-dd, or d/m/yyyy in either order
// with "/", "-" or "." between the parts; then optionally a blank (or "T" after an
// ISO date) and a valid time. The parts of the date are not checked here.
bool SplitDate(std::string_view value, DateParts& parts) {
    // Runs on every value of every column that could still be a date column: most
    // values that are none are told by their first character or their length.
    if (value.empty() || !(IsValueDigit(value.front()) || platform::IsBlankByte(value.front())))
        return false;
    if (SplitCommonDate(value, parts))
        return true;
    const std::string_view text = platform::TrimBlanks(value);
    if (text.size() < kShortestDate || text.size() > kLongestDate || !IsValueDigit(text.front()))
        return false;
    size_t pos = 0;
    const int leading = ReadNumber(text, pos, 1, 4);
    if (leading < 0 || pos >= text.size())
        return false;
    parts.separator = text[pos];
    if (pos == 4) {
        parts.yearFirst = true;
        parts.year = leading;
        ++pos;
        if (parts.separator != '-')
            return false;
        parts.first = ReadNumber(text, pos, 2, 2);
        if (parts.first < 0 || !Expect(text, pos, '-'))
            return false;
        parts.second = ReadNumber(text, pos, 2, 2);
    } else {
        if (pos > 2 || (parts.separator != '/' && parts.separator != '-' && parts.separator != '.'))
            return false;
        ++pos;
        parts.first = leading;
        parts.second = ReadNumber(text, pos, 1, 2);
        if (parts.second < 0 || !Expect(text, pos, parts.separator))
            return false;
        parts.year = ReadNumber(text, pos, 4, 4);
    }
    if (parts.second < 0 || parts.year < 0)
        return false;
    if (pos == text.size())
        return true;
    if (text[pos] != ' ' && !(parts.yearFirst && text[pos] == 'T'))
        return false;
    return SplitTime(text, pos + 1, parts);
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A day that exists and that the 1900 date system numbers as the calendar does:
// Excel counts a 29 February 1900 that never was, so days before March are off.
bool IsSheetDate(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > kMonths || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    return year > kFirstYear || month > 2;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 DaysFromCivil(int year, int month, int day) {
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

struct YearMonthDay {
    int year;
    int month;
    int day;
};

YearMonthDay InOrder(const DateParts& parts, DateOrder order) {
    if (order == DateOrder::doMonthFirst)
        return {parts.year, parts.first, parts.second};
    if (order == DateOrder::doDayFirst)
        return {parts.year, parts.second, parts.first};
    return {parts.year, parts.first, parts.second};
}

bool IsSheetDate(const YearMonthDay& date) {
    return IsSheetDate(date.year, date.month, date.day);
}

} // namespace

DateOrder SystemDateOrder() {
    // The short format shows the locale's order: "d/M/yy" in Spanish, "M/d/yy" in English (US).
    const QString format = platform::EnvironmentLocale("LC_TIME").dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    return month >= 0 && day >= 0 && month < day ? DateOrder::doMonthFirst : DateOrder::doDayFirst;
}

bool ParseDatesAsText(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty() || value.compare(u"auto", Qt::CaseInsensitive) == 0)
        return false;
    if (value.compare(u"texto", Qt::CaseInsensitive) == 0 ||
        value.compare(u"text", Qt::CaseInsensitive) == 0)
        return true;
    throw Error(QStringLiteral("La lectura de fechas «%1» no es válida: use «auto» (las fechas "
                               "como fechas) o «texto» o «text» (como el texto del fichero).")
                    .arg(value));
}

bool ReadDateSerial(std::string_view utf8, const DateColumn& column, double& serial) {
    DateParts parts;
    if (!SplitDate(utf8, parts) || parts.separator != column.separator ||
        parts.yearFirst != (column.order == DateOrder::doYearFirst))
        return false;
    const YearMonthDay date = InOrder(parts, column.order);
    if (!IsSheetDate(date))
        return false;
    const qint64 days =
        DaysFromCivil(date.year, date.month, date.day) - DaysFromCivil(1899, 12, 30);
    const int seconds = parts.hour * 3600 + parts.minute * 60 + parts.secondOfMinute;
    serial = double(days) + double(seconds) / kSecondsPerDay;
    return true;
}

std::string_view DateNumberFormat(const DateColumn& column) {
    return column.hasTime ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy";
}

void DateVotes::noteValue(Column& state, std::string_view value) {
    DateParts parts;
    if (!SplitDate(value, parts)) {
        state.failed = true;
        return;
    }
    const DateOrder kind = parts.yearFirst ? DateOrder::doYearFirst : DateOrder::doDayFirst;
    if (!state.seen) {
        state.seen = true;
        state.shape = {kind, parts.separator, false};
        state.sample.assign(platform::TrimBlanks(value));
    } else if (state.shape.order != kind || state.shape.separator != parts.separator) {
        state.failed = true;
        return;
    }
    state.shape.hasTime = state.shape.hasTime || parts.hasTime;
    if (parts.yearFirst) {
        state.failed = !IsSheetDate(InOrder(parts, DateOrder::doYearFirst));
        return;
    }
    state.dayFirstSeen = state.dayFirstSeen || parts.first > kMonths;
    state.monthFirstSeen = state.monthFirstSeen || parts.second > kMonths;
    state.validDayFirst = state.validDayFirst && IsSheetDate(InOrder(parts, DateOrder::doDayFirst));
    state.validMonthFirst =
        state.validMonthFirst && IsSheetDate(InOrder(parts, DateOrder::doMonthFirst));
    state.failed = (state.dayFirstSeen && state.monthFirstSeen) ||
                   (!state.validDayFirst && !state.validMonthFirst);
}

DateColumns DateVotes::resolve(const DateRule& rule, const QStringList& names,
                               std::vector<DateOrderNote>* notes) const {
    DateColumns columns(fColumns.size());
    if (rule.asText)
        return columns;
    for (size_t i = 0; i < fColumns.size(); ++i) {
        const Column& state = fColumns[i];
        if (state.failed || !state.seen)
            continue;
        DateColumn shape = state.shape;
        if (shape.order == DateOrder::doYearFirst) {
            columns[i] = shape;
            continue;
        }
        const bool ambiguous = !state.dayFirstSeen && !state.monthFirstSeen;
        if (state.dayFirstSeen)
            shape.order = DateOrder::doDayFirst;
        else if (state.monthFirstSeen)
            shape.order = DateOrder::doMonthFirst;
        else
            shape.order = rule.ambiguousOrder == DateOrder::doMonthFirst ? DateOrder::doMonthFirst
                                                                         : DateOrder::doDayFirst;
        const bool valid =
            shape.order == DateOrder::doDayFirst ? state.validDayFirst : state.validMonthFirst;
        if (!valid)
            continue;
        columns[i] = shape;
        if (ambiguous && notes) {
            DateParts parts;
            SplitDate(state.sample, parts);
            const YearMonthDay date = InOrder(parts, shape.order);
            notes->push_back({names.value(qsizetype(i)), QString::fromStdString(state.sample),
                              shape.order, date.year, date.month, date.day});
        }
    }
    return columns;
}

} // namespace tabulix
