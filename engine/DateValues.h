#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

// The order of a date's parts: yyyy-mm-dd, d/m/yyyy or m/d/yyyy.
enum class DateOrder : std::uint8_t { doYearFirst, doDayFirst, doMonthFirst };

// How the dates of one column are written, as its values tell: the order and the
// separator of the date's parts, and whether any of them carries a time.
struct DateColumn {
    DateOrder order = DateOrder::doDayFirst;
    char separator = '/';
    bool hasTime = false;
    bool operator==(const DateColumn&) const = default;
};

// Per column its date shape, or none for a column that is no date column.
using DateColumns = std::vector<std::optional<DateColumn>>;

// How the columns' dates are read: as dates, the order of a column whose values
// fit both orders being the user's locale's, or every value kept as text.
struct DateRule {
    bool asText = false;
    DateOrder ambiguousOrder = DateOrder::doDayFirst;
};

// The order of the user's locale (QLocale::system()): day first in Spanish, month
// first in English (US).
DateOrder SystemDateOrder();

// The value of Config.ini's "Fichero"/"Fechas" or the converter's --dates: "auto"
// (or empty) reads dates, "texto" (or "text") keeps them as text. Throws
// tabulix::Error with a Spanish message for anything else.
bool ParseDatesAsText(const QString& text);

// A value's serial number in the 1900 date system (days since 1899-12-30, the time
// as the fraction), when it is a date of the column's shape; false otherwise. Out of
// line, an optional would come back packed through memory, and reading it stalls.
bool ReadDateSerial(std::string_view utf8, const DateColumn& column, double& serial);

// The same as an optional, made where it is used.
inline std::optional<double> DateSerial(std::string_view utf8, const DateColumn& column) {
    double serial = 0;
    if (!ReadDateSerial(utf8, column, serial))
        return std::nullopt;
    return serial;
}

// The number format a date column's cells get.
std::string_view DateNumberFormat(const DateColumn& column);

// A column whose dates fit both orders and were read in the locale's, with one of
// its values and how it was read.
struct DateOrderNote {
    QString column;
    QString value;
    DateOrder order = DateOrder::doDayFirst;
    int year = 0;
    int month = 0;
    int day = 0;
};

// A sum one of whose terms is a date column: it adds day numbers.
struct DateSumNote {
    QString sum;
    QString column;
};

// Looks at every value of each column in a first pass over the file and then tells
// which columns are date columns: those whose every non-empty value is a valid date
// (from 1900-03-01, with a four-digit year, an existing day and time) of one shape.
// The order of d/m/yyyy against m/d/yyyy comes from the values: a first part above
// 12 means day first, a second part above 12 month first; both kinds keep the column
// text, neither gives the rule's order.
class DateVotes {
public:
    explicit DateVotes(size_t columns) : fColumns(columns) {}
    size_t size() const { return fColumns.size(); }

    void note(size_t column, std::string_view value) {
        Column& state = fColumns[column];
        // Most columns are no dates: the first value that is none settles them.
        if (!state.failed && !value.empty())
            noteValue(state, value);
    }

    // Per column its date shape, or none where it is no date column. notes, when
    // given, receives the columns (named by names[i]) read in the locale's order.
    DateColumns resolve(const DateRule& rule, const QStringList& names,
                        std::vector<DateOrderNote>* notes = nullptr) const;

private:
    // A cache line each, as DecimalMarkVotes' counts.
    struct alignas(64) Column {
        bool failed = false; // a value that is no date, or of another shape
        bool seen = false;   // some date
        bool dayFirstSeen = false;
        bool monthFirstSeen = false;
        bool validDayFirst = true;   // every date exists read day first
        bool validMonthFirst = true; // ... and read month first
        // The order field holds doYearFirst or, for d/m/yyyy and m/d/yyyy alike,
        // doDayFirst until the column is resolved.
        DateColumn shape;
        // The column's first date, copied: the values noted are views that do not
        // outlive the call. It names the column's reading in a warning.
        std::string sample;
    };
    static void noteValue(Column& state, std::string_view value);

    std::vector<Column> fColumns;
};

} // namespace tabulix
