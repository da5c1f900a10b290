#include "engine/DataTable.h"

#include "platform/Error.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <limits>

namespace tabulix {

namespace {

// Rows are packed into chunks of this size; a longer row gets a chunk of its own.
constexpr size_t kChunkBytes = size_t(4) << 20;
// A row this long or longer keeps its offsets aside (a shorter row's last offset is
// at most one less, so the mark is never a real offset).
constexpr quint16 kLongRow = 0xFFFF;
// libstdc++'s deque block, for the memory estimate.
constexpr size_t kDequeBlock = 512;

QString Quoted(const QString& caption) {
    return QStringLiteral("«%1»").arg(caption);
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetterOrDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

bool IsBlankCaption(const QString& caption) {
    return std::all_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() <= 32; });
}

QString ToFieldName(const QString& text) {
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
    if (isAsciiDigit(name[0]))
        name[0] = QLatin1Char('_');
    return name;
}

std::vector<DataField> DefineFields(const QStringList& header, const QList<bool>& ticks) {
    std::vector<DataField> fields;
    // Case-folded field name -> its index in fields: one look-up per column, so a
    // header of thousands of columns costs no more than a narrow one per column.
    QHash<QString, size_t> fieldOfName;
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
        const QString folded = field.name.toCaseFolded();
        if (const auto other = fieldOfName.constFind(folded); other != fieldOfName.cend())
            throw FieldNameError(
                QStringLiteral("Las columnas %1 y %2 no se pueden cargar a la "
                               "vez: sus nombres dan el mismo nombre de campo "
                               "(%3). Desmarque una de ellas.")
                    .arg(Quoted(fields[*other].label), Quoted(caption), field.name),
                FieldNameError::Kind::fkClash, i, fields[*other].label, caption, field.name);
        fieldOfName.insert(folded, fields.size());
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<DataField> DefineFields(const QStringList& captions) {
    return DefineFields(captions, QList<bool>(captions.size(), true));
}

int FindField(const std::vector<DataField>& fields, const QString& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

DataTable::DataTable() = default;
DataTable::~DataTable() = default;

void DataTable::close() {
    fOpen = false;
    fFields.clear();
    fChunks.clear();
    fChunkUsed = fChunkSize = fChunkBytes = 0;
    fRowStarts = {};
    fCellEnds = {};
    fLongRowEnds = {};
}

void DataTable::open(const QStringList& header, const QList<bool>& ticks) {
    close();
    fFields = DefineFields(header, ticks);
    fOpen = true;
}

void DataTable::open(const QStringList& captions) {
    open(captions, QList<bool>(captions.size(), true));
}

void DataTable::setDecimalMarks(const std::vector<DecimalMark>& marks) {
    for (size_t i = 0; i < fFields.size() && i < marks.size(); ++i)
        fFields[i].decimalMark = marks[i];
}

void DataTable::setDateColumns(const DateColumns& dates) {
    for (size_t i = 0; i < fFields.size(); ++i)
        fFields[i].date = i < dates.size() ? dates[i] : std::nullopt;
}

char* DataTable::reserve(size_t bytes) {
    if (fChunks.empty() || fChunkSize - fChunkUsed < bytes) {
        fChunkSize = std::max(kChunkBytes, bytes);
        fChunks.push_back(std::make_unique<char[]>(fChunkSize));
        fChunkUsed = 0;
        fChunkBytes += fChunkSize;
    }
    char* at = fChunks.back().get() + fChunkUsed;
    fChunkUsed += bytes;
    return at;
}

void DataTable::appendRow(const std::vector<std::string_view>& values) {
    const size_t fieldCount = fFields.size();
    size_t rowBytes = 0;
    for (size_t i = 0; i < fieldCount && i < values.size(); ++i)
        rowBytes += values[i].size();
    // Offsets within a row are 32-bit at most: four gigabytes in one line is no CSV row.
    if (rowBytes > std::numeric_limits<quint32>::max())
        throw Error(QStringLiteral("Una línea del fichero es demasiado larga para cargarla."));
    const bool longRow = rowBytes >= kLongRow;
    std::vector<quint32> longEnds;

    char* start = reserve(rowBytes);
    quint32 end = 0;
    for (size_t i = 0; i < fieldCount; ++i) {
        if (i < values.size() && !values[i].empty()) {
            std::memcpy(start + end, values[i].data(), values[i].size());
            end += quint32(values[i].size());
        }
        if (longRow)
            longEnds.push_back(end);
        fCellEnds.push_back(longRow && i + 1 == fieldCount ? kLongRow : quint16(end));
    }
    if (longRow)
        fLongRowEnds.emplace(qint64(fRowStarts.size()), std::move(longEnds));
    fRowStarts.push_back(start);
}

std::string_view DataTable::value(qint64 row, int field) const {
    const char* start = fRowStarts[size_t(row)];
    const size_t fieldCount = fFields.size();
    const size_t firstCell = size_t(row) * fieldCount;
    if (fCellEnds[firstCell + fieldCount - 1] == kLongRow) {
        const std::vector<quint32>& ends = fLongRowEnds.at(row);
        const quint32 begin = field == 0 ? 0 : ends[size_t(field) - 1];
        return std::string_view(start + begin, ends[size_t(field)] - begin);
    }
    const size_t cell = firstCell + size_t(field);
    const quint16 begin = field == 0 ? 0 : fCellEnds[cell - 1];
    return std::string_view(start + begin, size_t(fCellEnds[cell] - begin));
}

size_t DataTable::memoryUsed() const {
    size_t longRowBytes = 0;
    for (const auto& [row, ends] : fLongRowEnds)
        longRowBytes += sizeof(row) + ends.capacity() * sizeof(quint32);
    // Both deques hold full blocks, whose size does not depend on the item type.
    const auto blocks = [](size_t bytes) { return (bytes / kDequeBlock + 1) * kDequeBlock; };
    return fChunkBytes + blocks(fRowStarts.size() * sizeof(const char*)) +
           blocks(fCellEnds.size() * sizeof(quint16)) + longRowBytes;
}

} // namespace tabulix
