/*
 * Turns a CSV header into field definitions and keeps the table's rows in memory taken from the
 * table's own block pool. Each appended row copies the values it keeps into one contiguous arena
 * run and records a 16-bit end offset per kept cell; rows of 65,535 bytes or more also keep their
 * 32-bit ends in a map. While the first kSampleRows rows arrive, each field's distinct values are
 * counted. When row kSampleRows + 1 comes, fields that stayed repetitive switch to per-row codes,
 * and the sample rows are appended again in the new layout. value() reads either a code's text or
 * a slot, and close() returns every block.
 */
#include "engine/DataTable.h"

#include "platform/Error.h"
#include "platform/ShortCopy.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tabulix {

namespace {

// Rows are packed into chunks of this size; a longer row gets a chunk of its own.
constexpr size_t kChunkBytes = size_t(4) << 20;
// Distinct values are few: smaller chunks.
constexpr size_t kDistinctChunkBytes = size_t(256) << 10;
// A row this long or longer keeps its offsets aside (a shorter row's last offset is
// at most one less, so the mark is never a real offset).
constexpr quint16 kLongRow = 0xFFFF;

QString Quoted(const QString& caption) {
    return QStringLiteral("«%1»").arg(caption);
}

// Only ASCII digits count, so digits from other scripts become "_" in field names.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetterOrDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

// Code points up to 32 are the space and the C0 controls; an empty caption counts as blank, since
// all_of holds on an empty range.
bool IsBlankCaption(const QString& caption) {
    return std::all_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() <= 32; });
}

QString ToFieldName(const QString& text) {
    // Past this check the text has a non-space character, and each character adds exactly one to
    // name, so name[0] below exists.
    if (text.trimmed().isEmpty())
        return text;
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isAsciiLetterOrDigit(c)) {
            name += c;
            continue;
        }
        // A character outside the basic plane is one character, one "_".
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        name += QLatin1Char('_');
    }
    // The digit is replaced rather than prefixed, so the name keeps one character per caption
    // character: "2023 Ventas €" becomes "2023_Ventas__" and then "_023_Ventas__".
    if (isAsciiDigit(name[0]))
        name[0] = QLatin1Char('_');
    return name;
}

std::vector<DataField> DefineFields(const QStringList& header, const QList<bool>& ticks) {
    std::vector<DataField> fields;
    // Case-folded field name -> its index in fields: one look-up per column, so a
    // header of thousands of columns costs no more than a narrow one per column.
    QHash<QString, size_t> fieldOfName;
    // i counts header columns, ticked or not, so error positions refer to the header and not to
    // the field list.
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (!ticks.value(i))
            continue;
        const QString& caption = header[i];
        if (IsBlankCaption(caption))
            throw FieldNameError(QStringLiteral("La columna %1 marcada no tiene nombre en la "
                                                "cabecera del fichero y no se puede cargar. "
                                                "Desmárquela.")
                                     .arg(i + 1),
                                 FieldNameError::Kind::fkNoName, i, {}, {}, {});
        DataField field{ToFieldName(caption), caption};
        // The fold catches captions that differ only in case or punctuation: "Renta bruta" and
        // "renta-bruta" give "Renta_bruta" and "renta_bruta", which fold alike and clash.
        const QString folded = field.name.toCaseFolded();
        if (const auto other = fieldOfName.constFind(folded); other != fieldOfName.cend())
            throw FieldNameError(
                QStringLiteral("Las columnas %1 y %2 no se pueden cargar a la "
                               "vez: sus nombres dan el mismo nombre de campo "
                               "(%3). Desmarque una de ellas.")
                    .arg(Quoted(fields[*other].label), Quoted(caption), field.name),
                FieldNameError::Kind::fkClash, i, fields[*other].label, caption, field.name);
        // fields.size() taken before push_back is the index the new field gets.
        fieldOfName.insert(folded, fields.size());
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<DataField> DefineFields(const QStringList& captions) {
    return DefineFields(captions, QList<bool>(captions.size(), true));
}

// Linear scan; the first case-insensitive match wins, and fields built by DefineFields never hold
// two such names.
int FindField(const std::vector<DataField>& fields, const QString& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A coded field's codes, one per row: 16-bit until a code needs more.
class DataTable::FieldCodes {
public:
    explicit FieldCodes(platform::BlockPool& pool) : fNarrow(pool), fWide(pool) {}
    // Widening is one-way: the first code above 0xFFFF copies every narrow code into fWide and
    // empties fNarrow. From then on every code goes wide, so exactly one vector holds all rows.
    // For example, codes up to 65,535 stay 16-bit, and code 65,536 triggers the copy.
    void append(quint32 code) {
        if (fWide.empty() && code <= 0xFFFF) {
            fNarrow.push_back(quint16(code));
            return;
        }
        if (fWide.empty()) {
            for (size_t row = 0; row < fNarrow.size(); ++row)
                fWide.push_back(fNarrow[row]);
            fNarrow.clear();
        }
        fWide.push_back(code);
    }
    // fWide being empty is enough to pick the vector, since append never goes back to narrow.
    quint32 at(qint64 row) const {
        return fWide.empty() ? fNarrow[size_t(row)] : fWide[size_t(row)];
    }
    size_t memoryUsed() const { return fNarrow.memoryUsed() + fWide.memoryUsed(); }

private:
    platform::BlockVector<quint16> fNarrow;
    platform::BlockVector<quint32> fWide;
};

DataTable::DataTable() : fRows(fMemory), fDistinctTexts(fMemory) {}
DataTable::~DataTable() = default;

void DataTable::close() {
    fOpen = false;
    fFields.clear();
    // A fresh RowStore drops the old one's blocks, as do the clears below, so that release on the
    // last line finds the pool with nothing handed out.
    fRows = RowStore(fMemory);
    fRowSlot.clear();
    fRowSlots = 0;
    fCodedFieldsChosen = false;
    fSample.clear();
    fDistinct.clear();
    fCodes.clear();
    fDistinctTexts.clear();
    // Every block is back: the memory goes back to the system.
    fMemory.release();
}

void DataTable::open(const QStringList& header, const QList<bool>& ticks) {
    // Closing first means a throw from DefineFields leaves the table closed with no fields.
    close();
    fFields = DefineFields(header, ticks);
    fRowSlots = fFields.size();
    // At first every field keeps its values in the row (slot i for field i) and gets a sample
    // counter; the null fDistinct and fCodes entries mean "not coded".
    for (size_t field = 0; field < fFields.size(); ++field) {
        fRowSlot.push_back(int(field));
        fSample.push_back(std::make_unique<platform::DistinctTexts>());
    }
    fDistinct.resize(fFields.size());
    fCodes.resize(fFields.size());
    fOpen = true;
}

void DataTable::open(const QStringList& captions) {
    open(captions, QList<bool>(captions.size(), true));
}

void DataTable::setDecimalMarks(const std::vector<DecimalMark>& marks) {
    // Extra marks are ignored and fields without one keep their current mark, whereas
    // setDateColumns clears the date of fields past the end of dates.
    for (size_t i = 0; i < fFields.size() && i < marks.size(); ++i)
        fFields[i].decimalMark = marks[i];
}

void DataTable::setDateColumns(const DateColumns& dates) {
    for (size_t i = 0; i < fFields.size(); ++i)
        fFields[i].date = i < dates.size() ? dates[i] : std::nullopt;
}

void DataTable::appendRow(const std::vector<std::string_view>& values) {
    // The check runs before appending, so the row that arrives when exactly kSampleRows are stored
    // is the first in the new layout. A file with fewer rows never gets codes.
    if (!fCodedFieldsChosen && rowCount() == kSampleRows)
        chooseCodedFields();
    appendToRow(values);
    if (!fCodedFieldsChosen)
        sampleLastRow();
}

void DataTable::appendToRow(const std::vector<std::string_view>& values) {
    const size_t fieldCount = fFields.size();
    // Missing values read as empty, and values beyond the field count are ignored.
    const auto valueOf = [&values](size_t field) {
        return field < values.size() ? values[field] : std::string_view();
    };
    size_t rowBytes = 0;
    for (size_t field = 0; field < fieldCount; ++field) {
        if (fCodes[field]) {
            // New distinct texts are copied into fDistinctTexts in smaller chunks; the callback
            // hands back the stored copy for the distinct set to keep.
            const quint32 code = fDistinct[field]->intern(valueOf(field), [this](auto value) {
                return fDistinctTexts.copy(value, kDistinctChunkBytes);
            });
            fCodes[field]->append(code);
        } else {
            rowBytes += valueOf(field).size();
        }
    }
    // Offsets within a row are 32-bit at most: four gigabytes in one line is no CSV row.
    if (rowBytes > std::numeric_limits<quint32>::max())
        throw Error(QStringLiteral("Una línea del fichero es demasiado larga para cargarla."));
    // From 65,535 bytes a 16-bit end could overflow or equal the kLongRow mark, so the row
    // switches to 32-bit ends.
    const bool longRow = rowBytes >= kLongRow;
    std::vector<quint32> longEnds;

    // One contiguous run per row, which is why SlotValue needs only the row's start and offsets.
    char* start = fRows.arena.reserve(rowBytes, kChunkBytes);
    quint32 end = 0;
    size_t slot = 0;
    for (size_t field = 0; field < fieldCount; ++field) {
        if (fCodes[field])
            continue;
        const std::string_view value = valueOf(field);
        platform::CopyShort(start + end, value.data(), value.size());
        end += quint32(value.size());
        if (longRow)
            longEnds.push_back(end);
        // Even a long row gets one cellEnds entry per kept cell, so row r's entries always start
        // at r * fRowSlots. Its truncated ends are never read; only the last entry matters, as the
        // kLongRow mark.
        fRows.cellEnds.push_back(longRow && ++slot == fRowSlots ? kLongRow : quint16(end));
    }
    // The key is rowStarts.size() before the push below, which is this row's index.
    if (longRow)
        fRows.longRowEnds.emplace(qint64(fRows.rowStarts.size()), std::move(longEnds));
    fRows.rowStarts.push_back(start);
}

void DataTable::sampleLastRow() {
    const qint64 row = rowCount() - 1;
    for (size_t field = 0; field < fFields.size(); ++field) {
        std::unique_ptr<platform::DistinctTexts>& distinct = fSample[field];
        if (!distinct)
            continue;
        // The table's own copy, which outlives the row handed in.
        distinct->internView(value(row, int(field)));
        // Codes pay when values repeat at least four times on average.
        if (qint64(distinct->size()) > kSampleRows / 4)
            distinct.reset();
    }
}

void DataTable::chooseCodedFields() {
    fCodedFieldsChosen = true;
    std::vector<bool> coded(fFields.size());
    for (size_t field = 0; field < fFields.size(); ++field)
        coded[field] = fSample[field] != nullptr;
    fSample.clear();
    // With no repetitive field, the sampled layout already is the final one.
    if (std::none_of(coded.begin(), coded.end(), [](bool c) { return c; }))
        return;

    // The sample's rows, every value kept in the row, are appended again in the new
    // layout; their blocks go back to the pool for the rows that follow.
    const RowStore sample = std::exchange(fRows, RowStore(fMemory));
    // In the old layout every field had a slot equal to its own index, which is why SlotValue
    // below is given field as the slot.
    const size_t sampleSlots = fRowSlots;
    fRowSlot.clear();
    fRowSlots = 0;
    for (size_t field = 0; field < fFields.size(); ++field) {
        // Slots are renumbered among uncoded fields only: with fields A and C coded and B and D
        // not, fRowSlot is {-1, 0, -1, 1} and fRowSlots is 2.
        fRowSlot.push_back(coded[field] ? -1 : int(fRowSlots++));
        if (coded[field]) {
            fDistinct[field] = std::make_unique<platform::DistinctTexts>();
            fCodes[field] = std::make_unique<FieldCodes>(fMemory);
        }
    }
    std::vector<std::string_view> values(fFields.size());
    for (qint64 row = 0; row < qint64(sample.rowStarts.size()); ++row) {
        for (size_t field = 0; field < fFields.size(); ++field)
            values[field] = SlotValue(sample, sampleSlots, row, field);
        // appendToRow rather than appendRow, so the rows are not sampled again and the choice is
        // not repeated.
        appendToRow(values);
    }
}

std::string_view DataTable::value(qint64 row, int field) const {
    if (const FieldCodes* codes = fCodes[size_t(field)].get())
        return fDistinct[size_t(field)]->text(codes->at(row));
    return SlotValue(fRows, fRowSlots, row, size_t(fRowSlot[size_t(field)]));
}

std::string_view DataTable::SlotValue(const RowStore& rows, size_t rowSlots, qint64 row,
                                      size_t slot) {
    const char* start = rows.rowStarts[size_t(row)];
    // Each row holds exactly rowSlots entries in cellEnds. For three slots holding "ab", "" and
    // "xyz", the ends are 2, 2, 5, and slot 2 spans bytes 2 to 5.
    const size_t firstCell = size_t(row) * rowSlots;
    // The last entry of a row tells the two kinds apart, because a short row's last end is at most
    // 65,534.
    if (rows.cellEnds[firstCell + rowSlots - 1] == kLongRow) {
        const std::vector<quint32>& ends = rows.longRowEnds.at(row);
        const quint32 begin = slot == 0 ? 0 : ends[slot - 1];
        return std::string_view(start + begin, ends[slot] - begin);
    }
    const size_t cell = firstCell + slot;
    const quint16 begin = slot == 0 ? 0 : rows.cellEnds[cell - 1];
    return std::string_view(start + begin, size_t(rows.cellEnds[cell] - begin));
}

size_t DataTable::memoryUsed() const {
    size_t longRowBytes = 0;
    // Approximate: the key plus each vector's capacity, without the map's own node overhead.
    for (const auto& [row, ends] : fRows.longRowEnds)
        longRowBytes += sizeof(row) + ends.capacity() * sizeof(quint32);
    size_t codedBytes = 0;
    for (size_t field = 0; field < fCodes.size(); ++field)
        if (fCodes[field])
            codedBytes += fCodes[field]->memoryUsed() + fDistinct[field]->memoryUsed();
    return fRows.arena.chunkBytes() + fDistinctTexts.chunkBytes() + fRows.rowStarts.memoryUsed() +
           fRows.cellEnds.memoryUsed() + longRowBytes + codedBytes;
}

} // namespace tabulix
