#pragma once

#include "engine/CellValue.h"
#include "engine/DateValues.h"
#include "platform/BlockVector.h"
#include "platform/DistinctTexts.h"
#include "platform/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulix {

// One field of the data table: its name (ToFieldName of the caption), its
// display label (the caption exactly as in the header), and the decimal mark its
// numbers are read with (found when the table is loaded), so that sorting and the
// workbook take the same values for numbers.
struct DataField {
    QString name;
    QString label;
    DecimalMark decimalMark = DecimalMark::dmComma;
    // The shape of its dates, when it is a date column (also found on loading).
    std::optional<DateColumn> date{};
};

// Why fields could not be defined: a ticked column without a name, or two whose
// field names coincide. The message speaks to the window's user; other callers
// can say it in their own words from the details.
class FieldNameError : public Error {
public:
    enum class Kind { fkNoName, fkClash };
    FieldNameError(const QString& message, Kind kind, qsizetype column, QString first,
                   QString second, QString fieldName)
        : Error(message), kind(kind), column(column), first(std::move(first)),
          second(std::move(second)), fieldName(std::move(fieldName)) {}

    Kind kind;
    qsizetype column; // fkNoName: the 0-based position of the nameless caption
    QString first;    // fkClash: the two captions and the name they share
    QString second;
    QString fieldName;
};

// A caption of blanks and control characters only, which names no field.
bool IsBlankCaption(const QString& caption);

// A caption as a field name: every character other than A-Z, a-z, 0-9 becomes "_",
// and so does a leading digit. A blank text is returned unchanged.
QString ToFieldName(const QString& text);

// The fields for the ticked columns of a header (ticks[i] for header[i]; a column
// without a tick is unticked), in header order. Throws tabulix::Error with a Spanish
// message naming the columns involved (a FieldNameError) when a ticked caption has no usable name
// (empty or only blanks; named by its 1-based position in the header) or two field
// names coincide without regard to case.
std::vector<DataField> DefineFields(const QStringList& header, const QList<bool>& ticks);
// The same with every caption ticked.
std::vector<DataField> DefineFields(const QStringList& captions);

// Index of the field named name (compared without letter case), or -1.
int FindField(const std::vector<DataField>& fields, const QString& name);

// The in-memory table behind the preview grid (clDatos): text values kept whole,
// stored compactly: all of a row's values lie back to back in one arena chunk and
// each cell costs one 16-bit end offset (rows of 64 KiB or more keep 32-bit ones
// aside), in storage that grows by blocks rather than by doubling, so that even a
// file of one-character fields needs no more than about twice its size. A field whose
// first rows repeat few values (years, regions, dates, categories) keeps each distinct
// value once and a 16-bit code per row instead (32-bit past 65,536 values). All of it
// comes from the table's own pool of large regions (BlockPool), given back to the system
// when the table is closed. Rows are only appended; sorting and filtering happen
// outside, as a permutation of row numbers.
class DataTable {
public:
    DataTable();
    ~DataTable();
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    // Discards every row and field: the table is closed.
    void close();
    // Defines the fields and opens the table empty. Throws as DefineFields does,
    // leaving the table closed.
    void open(const QStringList& header, const QList<bool>& ticks);
    void open(const QStringList& captions);
    bool isOpen() const { return fOpen; }

    const std::vector<DataField>& fields() const { return fFields; }
    // One mark per field, in field order, once the rows are loaded.
    void setDecimalMarks(const std::vector<DecimalMark>& marks);
    void setDateColumns(const DateColumns& dates);
    int fieldCount() const { return static_cast<int>(fFields.size()); }
    qint64 rowCount() const { return static_cast<qint64>(fRows.rowStarts.size()); }

    // Appends a row; values holds one value per field (missing ones are empty).
    void appendRow(const std::vector<std::string_view>& values);
    std::string_view value(qint64 row, int field) const;

    // Bytes held for the rows (arena chunks and offsets), for the benchmarks.
    size_t memoryUsed() const;
    // Bytes asked of the system for them: memoryUsed and what waits to be reused.
    size_t memoryMapped() const { return fMemory.bytesMapped(); }

    // The rows read before the fields that keep codes are chosen.
    static constexpr qint64 kSampleRows = 65536;

private:
    class FieldCodes;
    // The values kept in the rows themselves, and the memory they take.
    struct RowStore {
        explicit RowStore(platform::BlockPool& pool)
            : arena(pool), rowStarts(pool), cellEnds(pool) {}
        platform::TextArena arena;
        platform::BlockVector<const char*> rowStarts;
        // Per cell kept in the row: its end offset from its row's start. A long row
        // holds kLongRow in its last cell, and its real offsets are in longRowEnds.
        platform::BlockVector<quint16> cellEnds;
        std::unordered_map<qint64, std::vector<quint32>> longRowEnds;
    };

    void appendToRow(const std::vector<std::string_view>& values);
    // The value in a row's slot, in rows whose rows hold rowSlots values each.
    static std::string_view SlotValue(const RowStore& rows, size_t rowSlots, qint64 row,
                                      size_t slot);
    // Counts the distinct values of the sample's fields in the row just appended.
    void sampleLastRow();
    // Once the sample is read: the fields whose values repeat get codes, and the
    // sample's rows are laid out again.
    void chooseCodedFields();

    bool fOpen = false;
    std::vector<DataField> fFields;
    // Everything below takes its memory from here, so it goes first and is destroyed last.
    platform::BlockPool fMemory;
    RowStore fRows;
    // Per field: its place among the values kept in the row, or -1 when it keeps codes.
    std::vector<int> fRowSlot;
    size_t fRowSlots = 0;
    bool fCodedFieldsChosen = false;
    // Per field while the sample is read: its distinct values so far, or none once
    // they are too many to be worth codes.
    std::vector<std::unique_ptr<platform::DistinctTexts>> fSample;
    // Per field that keeps codes: its distinct values and its rows' codes.
    std::vector<std::unique_ptr<platform::DistinctTexts>> fDistinct;
    std::vector<std::unique_ptr<FieldCodes>> fCodes;
    // The coded fields' distinct values, together: looked up for every row.
    platform::TextArena fDistinctTexts;
};

} // namespace tabulix
