#include "engine/DataLoading.h"

#include "engine/CsvColumns.h"
#include "engine/CsvDataRows.h"
#include "engine/RowHandOffThread.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace tabulix {

namespace {
// Progress is reported every so many rows: often enough for a bar, rarely enough to cost nothing.
constexpr qint64 kRowsPerProgress = 16384;

// Gives each field of a loaded table its decimal mark and date shape from the rows'
// evidence; warnings, when given, receives what the user should be told.
void SetFieldReadings(DataTable& table, const RowEvidence& evidence, char32_t separator,
                      const DecimalMarkRule& marks, const DateRule& dates, DataWarnings* warnings,
                      const DecimalMarkVotes* otherColumns = nullptr) {
    QStringList labels;
    for (const DataField& field : table.fields())
        labels.append(field.label);
    table.setDecimalMarks(evidence.votes.resolve(
        marks, separator, labels, warnings ? &warnings->decimalMarks : nullptr, otherColumns));
    table.setDateColumns(
        evidence.dates.resolve(dates, labels, warnings ? &warnings->dateOrders : nullptr));
}
} // namespace

DataWarnings LoadData(DataTable& table, const QString& path, char32_t separator,
                      const QList<bool>& ticks, const std::function<void(double)>& progress,
                      const DecimalMarkRule& marks, const DateRule& dates,
                      const EvidenceSharing& sharing) {
    DataWarnings warnings;
    if (FileNotFound(path))
        return warnings;
    warnings.separator = FindLikelySeparator(path, separator);
    const std::vector<int> fieldOfColumn = FieldsOfTickedColumns(ticks);
    CsvDataRows rows(path, separator, fieldOfColumn, table.fieldCount());
    // The rows are stored on a second thread while this one reads and splits the next
    // ones; the evidence of their marks and dates is counted by both, shared out as
    // they go (EvidenceShare).
    const size_t fieldCount = size_t(table.fieldCount());
    RowEvidence evidence(fieldCount);
    EvidenceShare share(fieldCount, sharing);
    RowHandOffThread storing(
        fieldCount,
        [&table, &evidence](const std::vector<std::string_view>& row,
                            const std::vector<std::uint8_t>& quoted, std::uint64_t storingFields) {
            for (std::uint64_t fields = storingFields; fields != 0; fields &= fields - 1) {
                const auto field = size_t(std::countr_zero(fields));
                evidence.noteField(field, row[field], quoted[field] != 0);
            }
            table.appendRow(row);
        });
    storing.setTag(share.storingFields());
    std::vector<std::string_view> values;
    qint64 loaded = 0;
    try {
        while (rows.next(values)) {
            const std::vector<std::uint8_t>& quoted = rows.quoted();
            for (size_t field = 0; field < fieldCount; ++field)
                if (share.readingCounts(field))
                    evidence.noteField(field, values[field], quoted[field] != 0);
            const auto handOver = storing.add(values, quoted);
            if (handOver != RowHandOffThread::RunHandOver::rhKept &&
                share.noteHandOver(handOver == RowHandOffThread::RunHandOver::rhThreadWaiting))
                storing.setTag(share.storingFields());
            if (progress && ++loaded % kRowsPerProgress == 0)
                progress(rows.progress());
        }
    } catch (...) {
        // The rows read so far stay, as the caller is told.
        try {
            storing.finish();
        } catch (...) {
        }
        throw;
    }
    storing.finish();
    std::optional<DecimalMarkVotes> others;
    if (evidence.votes.needsOtherColumns(marks))
        others = ScanOtherColumns(path, separator, fieldOfColumn, [&progress] {
            if (progress)
                progress(1.0);
        });
    SetFieldReadings(table, evidence, separator, marks, dates, &warnings,
                     others ? &*others : nullptr);
    rows.addWarnings(warnings);
    if (progress)
        progress(1.0);
    return warnings;
}

bool LoadFirstRows(DataTable& table, const QString& path, char32_t separator,
                   const QList<bool>& ticks, qint64 rowLimit, const DecimalMarkRule& marks,
                   const DateRule& dates) {
    if (FileNotFound(path))
        return false;
    CsvDataRows rows(path, separator, FieldsOfTickedColumns(ticks), table.fieldCount());
    RowEvidence evidence(size_t(table.fieldCount()));
    std::vector<std::string_view> values;
    for (qint64 loaded = 0; loaded < rowLimit; ++loaded) {
        if (!rows.next(values))
            return false;
        evidence.note(values, rows.quoted());
        table.appendRow(values);
    }
    if (!rows.next(values))
        return false;
    SetFieldReadings(table, evidence, separator, marks, dates, nullptr);
    return true;
}

} // namespace tabulix
