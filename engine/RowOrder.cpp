#include "engine/RowOrder.h"

#include "engine/CellValue.h"
#include "engine/CsvSplit.h"
#include "platform/DistinctTexts.h"
#include "platform/Error.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace tabulix {

namespace {

constexpr size_t kProgressStep = 65536;

// Progress over stages of a job: each stage reports its own 0 to 1 within a share.
class StageProgress {
public:
    explicit StageProgress(const std::function<void(double)>& progress) : fProgress(progress) {}
    // The next stage covers shares from here up to end.
    void stage(double end) {
        fStart = fEnd;
        fEnd = end;
        report(0);
    }
    void report(double share) const {
        if (fProgress)
            fProgress(fStart + (fEnd - fStart) * std::clamp(share, 0.0, 1.0));
    }
    std::function<void(double)> forStage() const {
        return [this](double share) { report(share); };
    }

private:
    const std::function<void(double)>& fProgress;
    double fStart = 0;
    double fEnd = 0;
};

// Ranking looks each text up once: the hash may fill up more than for a load.
constexpr int kRankingLoadPercent = 70;

// A finite double as an unsigned integer of the same order.
quint64 OrderedBits(double value) {
    const quint64 bits = std::bit_cast<quint64>(value);
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

// The order of count items by their values: numbers by value, then texts in
// collation order, then empty values; all of it reversed when descending, except
// that equal values always keep item order. Returns the item numbers in order.
// progress: its stages after the current one end at 0.3, 0.8 and 1.
template <typename ValueOf>
std::vector<quint32> OrderByValue(size_t count, ValueOf valueOf, const DataField& field,
                                  bool descending, const TextCollation& collation,
                                  StageProgress& progress) {
    // Twelve bytes rather than sixteen: a column of a million numbers sorts in 4 MB less.
#pragma pack(push, 4)
    struct NumberKey {
        quint64 key;
        quint32 item;
    };
#pragma pack(pop)
    static_assert(sizeof(NumberKey) == 12);
    constexpr quint32 kNotText = std::numeric_limits<quint32>::max();
    std::vector<NumberKey> numbers;
    // Per item its distinct text, until the texts are ranked: four bytes an item
    // rather than eight a text while the ranking needs its own memory.
    std::vector<quint32> textOfItem(count, kNotText);
    std::vector<quint32> empties;
    platform::DistinctTexts distinct(kRankingLoadPercent);
    progress.stage(0.3);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view value = valueOf(i);
        if (value.empty()) {
            empties.push_back(quint32(i));
        } else if (const std::optional<double> number = SheetNumber(value, field)) {
            const quint64 key = OrderedBits(*number);
            numbers.push_back({descending ? ~key : key, quint32(i)});
        } else {
            textOfItem[i] = distinct.internView(value);
        }
        if (i % kProgressStep == 0)
            progress.report(double(i) / double(count));
    }
    distinct.releaseIndex();
    progress.stage(0.8);
    std::vector<quint32> ranks = collation.rank(distinct.texts(), progress.forStage());
    distinct = platform::DistinctTexts(); // its memory goes before the next step's
    std::vector<quint64> texts;           // rank in the high half, item in the low half
    texts.reserve(count - numbers.size() - empties.size());
    for (size_t i = 0; i < count; ++i) {
        if (textOfItem[i] == kNotText)
            continue;
        const quint32 rank = ranks[textOfItem[i]];
        texts.push_back(quint64(descending ? ~rank : rank) << 32 | quint32(i));
    }
    textOfItem = {};
    ranks = {};
    progress.stage(1);
    std::sort(texts.begin(), texts.end());
    progress.report(0.5);
    std::sort(numbers.begin(), numbers.end(), [](const NumberKey& a, const NumberKey& b) {
        return a.key != b.key ? a.key < b.key : a.item < b.item;
    });
    progress.report(1);

    std::vector<quint32> order;
    order.reserve(count);
    const auto addNumbers = [&] {
        for (const NumberKey& number : numbers)
            order.push_back(number.item);
    };
    const auto addTexts = [&] {
        for (const quint64 text : texts)
            order.push_back(quint32(text));
    };
    if (descending) {
        order.insert(order.end(), empties.begin(), empties.end());
        addTexts();
        addNumbers();
    } else {
        addNumbers();
        addTexts();
        order.insert(order.end(), empties.begin(), empties.end());
    }
    return order;
}

bool IsAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// needle: ASCII in lower case.
bool ContainsAsciiIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size())
        return false;
    for (size_t start = 0; start + needle.size() <= text.size(); ++start) {
        size_t k = 0;
        while (k < needle.size() && AsciiLower(text[start + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// One filter as the rows are checked against it.
struct FilterCheck {
    int field = 0;
    const QString* needle = nullptr;          // a text filter...
    std::optional<std::string> asciiNeedle;   // ...and its lower case form when ASCII
    const QSet<QByteArray>* values = nullptr; // or a value filter

    bool passes(std::string_view value) const {
        if (values)
            return values->contains(QByteArray::fromRawData(value.data(), qsizetype(value.size())));
        // Both ASCII: the same answer as QString's case-insensitive search, faster.
        // Otherwise a non-ASCII letter may fold to an ASCII one (the Kelvin sign).
        if (asciiNeedle && IsAsciiText(value))
            return ContainsAsciiIgnoringCase(value, *asciiNeedle);
        return FieldText(value).contains(*needle, Qt::CaseInsensitive);
    }
};

} // namespace

std::optional<double> SheetNumber(std::string_view utf8, DecimalMark mark) {
    const CellValue cell = ClassifyCellValue(utf8, mark);
    if (cell.kind != CellKind::ckNumber || !std::isfinite(cell.number))
        return std::nullopt;
    return cell.number;
}

std::optional<double> SheetNumber(std::string_view utf8, const DataField& field) {
    if (field.date)
        if (const std::optional<double> serial = DateSerial(utf8, *field.date))
            return serial;
    return SheetNumber(utf8, field.decimalMark);
}

RowOrder::RowOrder(const DataTable* table, const QLocale& locale) : fCollation(locale) {
    reset(table);
}

void RowOrder::reset(const DataTable* table) {
    fTable = table;
    fSortField = -1;
    fSortDirection = SortDirection::None;
    fFilters.clear();
    fRows.clear();
    if (hasTable()) {
        fRows.resize(size_t(fTable->rowCount()));
        std::iota(fRows.begin(), fRows.end(), qint64(0));
    }
}

SortDirection RowOrder::NextDirection(SortDirection current) {
    switch (current) {
    case SortDirection::None:
        return SortDirection::Ascending;
    case SortDirection::Ascending:
        return SortDirection::Descending;
    case SortDirection::Descending:
        break;
    }
    return SortDirection::None;
}

void RowOrder::setSort(int field, SortDirection direction) {
    fSortDirection = direction;
    fSortField = direction == SortDirection::None ? -1 : field;
}

int RowOrder::sortField() const {
    return fSortField;
}

void RowOrder::setTextFilter(int field, const QString& text) {
    if (text.isEmpty())
        clearFilter(field);
    else
        fFilters[field] = Filter{text, {}};
}

void RowOrder::setValueFilter(int field, const QStringList& values) {
    if (values.isEmpty()) {
        clearFilter(field);
        return;
    }
    Filter filter;
    for (const QString& value : values)
        filter.values.insert(value.toUtf8());
    fFilters[field] = std::move(filter);
}

void RowOrder::clearFilter(int field) {
    fFilters.erase(field);
}

void RowOrder::clearFilters() {
    fFilters.clear();
}

bool RowOrder::hasFilter(int field) const {
    return fFilters.count(field) != 0;
}

std::optional<std::vector<quint32>>
RowOrder::filteredRows(const std::function<void(double)>& progress) const {
    const qint64 rowCount = fTable->rowCount();
    std::vector<FilterCheck> checks;
    for (const auto& [field, filter] : fFilters) {
        if (!isField(field))
            continue;
        FilterCheck check;
        check.field = field;
        if (filter.values.isEmpty()) {
            check.needle = &filter.text;
            const std::string needle = filter.text.toStdString();
            if (IsAsciiText(needle))
                check.asciiNeedle = filter.text.toLatin1().toLower().toStdString();
        } else {
            check.values = &filter.values;
        }
        checks.push_back(std::move(check));
    }
    if (checks.empty())
        return std::nullopt;
    std::vector<quint32> rows;
    for (qint64 row = 0; row < rowCount; ++row) {
        const bool shown = std::all_of(checks.begin(), checks.end(), [&](const FilterCheck& check) {
            return check.passes(fTable->value(row, check.field));
        });
        if (shown)
            rows.push_back(quint32(row));
        if (progress && row % qint64(kProgressStep) == 0)
            progress(double(row) / double(rowCount));
    }
    return rows;
}

std::vector<qint64> RowOrder::ordered(const std::function<void(double)>& progress) const {
    if (!hasTable())
        return {};
    // Row numbers are kept in 32 bits while ordering; a table holding more rows could
    // not be in memory (each row costs at least its eight-byte start).
    if (quint64(fTable->rowCount()) > std::numeric_limits<quint32>::max())
        throw Error(QStringLiteral("La tabla tiene demasiadas filas para ordenarla."));
    StageProgress stages(progress);
    const bool sorted = fSortDirection != SortDirection::None && isField(fSortField);
    stages.stage(sorted ? 0.2 : 1.0);
    const std::optional<std::vector<quint32>> shown = filteredRows(stages.forStage());
    const size_t count = shown ? shown->size() : size_t(fTable->rowCount());
    const auto rowAt = [&](size_t i) { return shown ? qint64((*shown)[i]) : qint64(i); };
    std::vector<qint64> rows;
    if (!sorted) {
        rows.resize(count);
        for (size_t i = 0; i < count; ++i)
            rows[i] = rowAt(i);
        stages.report(1);
        return rows;
    }
    const int field = fSortField;
    const std::vector<quint32> order = OrderByValue(
        count, [&](size_t i) { return fTable->value(rowAt(i), field); },
        fTable->fields()[size_t(field)], fSortDirection == SortDirection::Descending, fCollation,
        stages);
    rows.reserve(order.size());
    for (const quint32 i : order)
        rows.push_back(rowAt(i));
    return rows;
}

void RowOrder::apply(const std::function<void(double)>& progress) {
    fRows = ordered(progress);
}

QStringList RowOrder::distinctValues(int field, int limit, bool* truncated) const {
    if (truncated)
        *truncated = false;
    if (!isField(field))
        return {};
    platform::DistinctTexts distinct(kRankingLoadPercent);
    for (qint64 row = 0; row < fTable->rowCount(); ++row)
        distinct.internView(fTable->value(row, field));
    distinct.releaseIndex();
    const std::vector<std::string_view>& values = distinct.texts();
    const std::function<void(double)> noProgress;
    StageProgress stages(noProgress);
    const std::vector<quint32> order = OrderByValue(
        values.size(), [&](size_t i) { return values[i]; }, fTable->fields()[size_t(field)], false,
        fCollation, stages);
    const size_t taken = std::min(order.size(), size_t(std::max(limit, 0)));
    if (truncated)
        *truncated = taken < order.size();
    QStringList result;
    result.reserve(qsizetype(taken));
    for (size_t i = 0; i < taken; ++i) {
        const std::string_view value = values[order[i]];
        result.append(FieldText(value));
    }
    return result;
}

} // namespace tabulix
