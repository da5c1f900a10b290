#include "xlsx/XlsxWriter.h"

#include "platform/Error.h"
#include "platform/ShortCopy.h"
#include "platform/Utf8.h"
#include "xlsx/ColumnLetters.h"
#include "xlsx/Deflate.h"
#include "xlsx/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tabulix::xlsx {

namespace {

constexpr std::string_view kSheetName = "Hoja1";
constexpr std::string_view kSheetEntry = "xl/worksheets/sheet1.xml";
constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
constexpr std::string_view kRelationshipsNamespace =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
constexpr std::string_view kSheetDataStart = "<sheetData>";
constexpr std::string_view kSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";
// The room of the sheet's head: its fixed part, and one <col> per column.
constexpr size_t kHeadFixedBytes = 1024;
constexpr size_t kColumnElementBytes = 96;
// A stored deflate block holds at most this many bytes.
constexpr size_t kStoredBlockBytes = 65535;
constexpr size_t kStoredBlockHeader = 5;
constexpr int kMaxRows = 1048576;
// The most markup a row's start or a cell takes beside its text or formula:
// "</row><row r=\"1048576\">", or a reference, a format, a type, an inline text's
// opening and closing, a number and the cell's end.
constexpr size_t kRowMarkupRoom = 32;
constexpr size_t kCellMarkupRoom = 192;

// What a byte of a cell's text asks for.
enum ByteClass : std::uint8_t {
    kPlain = 0,
    kEntity = 1,          // & < >
    kControl = 2,         // forbidden in XML 1.0: written as _xHHHH_
    kEscapeCandidate = 4, // may start a literal escape, a NUL, U+FFFE or U+FFFF
    kNonAscii = 8,
};

constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c)
        if (c != '\t' && c != '\n')
            classes[size_t(c)] = kControl;
    classes[0] |= kEscapeCandidate;
    classes['&'] = classes['<'] = classes['>'] = kEntity;
    classes['_'] = kEscapeCandidate;
    for (int c = 0x80; c < 0x100; ++c)
        classes[size_t(c)] = kNonAscii;
    classes[0xEF] |= kEscapeCandidate;
    return classes;
}
constexpr std::array<std::uint8_t, 256> kByteClasses = MakeByteClasses();

std::uint8_t ClassesOf(std::string_view text) {
    constexpr std::uint8_t kEveryClass = kEntity | kControl | kEscapeCandidate | kNonAscii;
    std::uint8_t classes = 0;
    // Once every class is seen the rest tells nothing. The exit also keeps the compiler
    // from vectorizing the loop with emulated look-ups, whose lanes it put together on
    // the stack and read back wider than written: a stall on every text.
    for (size_t i = 0; i < text.size() && classes != kEveryClass; ++i)
        classes |= kByteClasses[static_cast<unsigned char>(text[i])];
    return classes;
}

QString CellText(int row, int column) {
    return QStringLiteral("escribir la celda de la fila %1, columna %2")
        .arg(row + 1)
        .arg(column + 1);
}

[[noreturn]] void FailCell(int row, int column, const QString& reason) {
    throw Error(QStringLiteral("No se ha podido %1 del libro de Excel: %2")
                    .arg(CellText(row, column), reason));
}

// Why a cell cannot go in a column: past the sheet's, or before one of its row already written.
QString ColumnOutOfOrder() {
    return QStringLiteral("la columna no va en orden");
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Excel reads _xHHHH_ in a text as an escaped character, so a literal one must
// have its underscore escaped to come back unchanged. The closing underscore is
// not asked for: the next character may be one that is itself written as an
// escape, whose leading underscore would close this one in the stored text.
bool LooksLikeEscape(std::string_view text, size_t pos) {
    if (pos + 6 > text.size() || (text[pos + 1] != 'x' && text[pos + 1] != 'X'))
        return false;
    for (size_t i = pos + 2; i < pos + 6; ++i)
        if (!IsHexDigit(text[i]))
            return false;
    return true;
}

size_t SequenceLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// U+FFFE and U+FFFF (UTF-8 EF BF BE, EF BF BF) are valid Unicode but not allowed
// in XML: written raw they would make the workbook unreadable.
bool IsXmlNonCharacter(std::string_view text, size_t pos) {
    return pos + 3 <= text.size() && static_cast<unsigned char>(text[pos]) == 0xEF &&
           static_cast<unsigned char>(text[pos + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[pos + 2]) & 0xFE) == 0xBE;
}

// The escape stored for the character at pos that XML would otherwise refuse or
// misread, or an empty view when the character needs none of these.
std::string_view EscapeAt(std::string_view text, size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead == '_' && LooksLikeEscape(text, pos))
        return "_x005F_";
    if (lead == 0)
        return "_x0000_";
    if (lead == 0xEF && IsXmlNonCharacter(text, pos))
        return static_cast<unsigned char>(text[pos + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
    return {};
}

// Appends the text with literal escapes protected, and NUL, U+FFFE and U+FFFF
// written as escapes, cut at a character boundary where this form would pass
// Excel's limit, which Excel counts in UTF-16 units (a character past U+FFFF
// counts two). True when cut. text is valid UTF-8.
bool AppendPreparedText(std::string_view text, std::string& out) {
    size_t units = 0;
    // Characters stored as they are go in as whole runs.
    size_t runStart = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
        const std::string_view escape = EscapeAt(text, pos);
        // Escapes are ASCII: one unit per byte.
        const size_t pieceUnits = !escape.empty() ? escape.size() : length == 4 ? 2 : 1;
        if (units + pieceUnits > size_t(XlsxSheet::kMaxTextLength)) {
            out.append(text.substr(runStart, pos - runStart));
            return true;
        }
        units += pieceUnits;
        if (!escape.empty()) {
            out.append(text.substr(runStart, pos - runStart));
            out.append(escape);
            runStart = pos + length;
        }
        pos += length;
    }
    out.append(text.substr(runStart));
    return false;
}

// Appends text with &, < and > as entities and the control characters that XML
// 1.0 forbids as _xHHHH_ escapes.
void AppendXmlEscaped(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    size_t runStart = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        const std::uint8_t kind = kByteClasses[c] & (kEntity | kControl);
        if (kind == 0)
            continue;
        out.append(text.substr(runStart, pos - runStart));
        runStart = pos + 1;
        if (c == '&') {
            out.append("&amp;");
        } else if (c == '<') {
            out.append("&lt;");
        } else if (c == '>') {
            out.append("&gt;");
        } else {
            const char escape[] = {'_', 'x', '0', '0', kHex[c >> 4], kHex[c & 0xF], '_'};
            out.append(escape, sizeof escape);
        }
    }
    out.append(text.substr(runStart));
}

// Appends text as an element's content: whole when its byte classes hold nothing to escape,
// which a look at its bytes tells sooner than the escaping loop.
void AppendXmlText(std::string_view text, std::uint8_t classes, std::string& out) {
    if (classes & (kEntity | kControl))
        AppendXmlEscaped(text, out);
    else
        out.append(text);
}

bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void AppendNumber(std::string& out, double value) {
    char digits[kNumberTextRoom];
    const char* end = NumberText(digits, digits + sizeof digits, value);
    out.append(digits, size_t(end - digits));
}

std::string CellReference(int row, int column) {
    return ColumnLetters(column + 1) + std::to_string(row + 1);
}

// Excel stores a column's width as it fits whole pixels of its default font
// (Calibri 11: 7 pixels a digit, 5 of padding), in 1/256 of a character.
double StoredWidth(double width) {
    constexpr double kDigitPixels = 7;
    constexpr double kPaddingPixels = 5;
    const double pixels = width < 1 ? std::floor(width * (kDigitPixels + kPaddingPixels) + 0.5)
                                    : std::floor(width * kDigitPixels + 0.5) + kPaddingPixels;
    return std::floor(pixels / kDigitPixels * 256.0) / 256.0;
}

// Stored deflate blocks (not final) holding data, for a piece written before the
// compressed stream that follows it.
std::string StoredBlocks(std::string_view data) {
    std::string blocks;
    for (size_t pos = 0; pos < data.size(); pos += kStoredBlockBytes) {
        const size_t length = std::min(kStoredBlockBytes, data.size() - pos);
        blocks.push_back('\0'); // not final, stored; byte-aligned already
        blocks.push_back(char(length & 0xFF));
        blocks.push_back(char(length >> 8));
        blocks.push_back(char(~length & 0xFF));
        blocks.push_back(char((~length >> 8) & 0xFF));
        blocks.append(data.substr(pos, length));
    }
    return blocks;
}

size_t StoredBlocksSize(size_t bytes) {
    return bytes + kStoredBlockHeader * ((bytes + kStoredBlockBytes - 1) / kStoredBlockBytes);
}

std::string Hex6(std::uint32_t rgb) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "FF";
    for (int shift = 20; shift >= 0; shift -= 4)
        text.push_back(kHex[(rgb >> shift) & 0xF]);
    return text;
}

} // namespace

bool XlsxSheet::AppendStoredText(std::string_view utf8, std::string& out, int row, int column,
                                 TextOrigin origin) {
    const std::uint8_t classes = ClassesOf(utf8);
    if ((classes & kNonAscii) && origin == TextOrigin::Unchecked && !platform::IsValidUtf8(utf8))
        FailCell(row, column, QStringLiteral("el texto no es UTF-8 válido"));
    std::string_view text = utf8;
    bool cut = false;
    thread_local std::string prepared;
    if (utf8.size() > size_t(kMaxTextLength) || (classes & kEscapeCandidate)) {
        prepared.clear();
        cut = AppendPreparedText(utf8, prepared);
        text = prepared;
    }
    AppendXmlText(text, classes, out);
    return cut;
}

RowFormula::RowFormula(std::vector<std::string> pieces) {
    if (!pieces.empty() && pieces.front().starts_with('='))
        pieces.front().erase(0, 1);
    for (std::string& piece : pieces) {
        std::string escaped;
        AppendXmlText(piece, ClassesOf(piece), escaped);
        fBytes += escaped.size();
        fPieces.push_back(std::move(escaped));
    }
}

// A cell's markup and value, written straight into the sheet's current piece.
class XlsxSheet::CellMarkup {
public:
    explicit CellMarkup(char* at) : fEnd(at) {}
    // Formula pieces and texts are short: copied inline, without a call to memcpy.
    void put(std::string_view text) {
        platform::CopyShort(fEnd, text.data(), text.size());
        fEnd += text.size();
    }
    void put(char c) { *fEnd++ = c; }
    // Copied as a whole block, which the room taken always leaves space for.
    void put(const MarkupPiece& piece) {
        std::memcpy(fEnd, piece.bytes, sizeof piece.bytes);
        fEnd += piece.size;
    }
    template <typename... Number> void putNumber(const Number&... number) {
        fEnd = NumberText(fEnd, fEnd + kNumberTextRoom, number...);
    }
    void putInteger(long long value) {
        fEnd = std::to_chars(fEnd, fEnd + kNumberTextRoom, value).ptr;
    }
    void put(const RowDigits& digits) {
        std::memcpy(fEnd, &digits.bytes, sizeof digits.bytes);
        fEnd += digits.size;
    }
    // A row's number without the closing quote.
    void putRowNumber(const RowDigits& digitsAndQuote) {
        put(digitsAndQuote);
        --fEnd;
    }
    char* end() const { return fEnd; }

private:
    char* fEnd;
};

XlsxSheet::XlsxSheet(ZipWriter& zip, int columnCount)
    : fZip(zip), fColumnCount(columnCount), fWidths(size_t(columnCount), 0),
      fNumberChars(size_t(columnCount), 0) {
    if (columnCount < 1 || columnCount > kLastSheetColumn)
        throw Error(QStringLiteral("No se ha podido crear la hoja del libro de Excel: %1 columnas")
                        .arg(columnCount));
    fCellStarts.resize(size_t(columnCount));
    fSharedFormulas.resize(size_t(columnCount));
    for (int column = 0; column < columnCount; ++column)
        fCellStarts[size_t(column)].assign("<c r=\"" + ColumnLetters(column + 1));
    // The head (dimension, pane, widths) is known only at the end but comes
    // first: room is kept for it as stored blocks, filled in by finish().
    fHeadOffset = fZip.beginEntry(kSheetEntry);
    fHeadBytes = kHeadFixedBytes + size_t(columnCount) * kColumnElementBytes;
    fZip.skip(StoredBlocksSize(fHeadBytes));
    fDeflate = std::make_unique<ParallelDeflate>(
        [&zip](std::string_view compressed) { zip.append(compressed); });
    fDeflate->append(kSheetDataStart);
}

void XlsxSheet::MarkupPiece::assign(std::string_view text) {
    // At most "<c r=\"XFD".
    size = std::uint8_t(std::min(text.size(), sizeof bytes));
    std::memcpy(bytes, text.data(), size);
}

void XlsxSheet::RowDigits::assign(int number) {
    static_assert(std::endian::native == std::endian::little,
                  "the word's first byte is its lowest");
    // From the last byte to the first: the quote, then the digits from the right.
    std::uint64_t word = '"';
    size = 1;
    do {
        word = word << 8 | std::uint64_t('0' + number % 10);
        number /= 10;
        ++size;
    } while (number != 0);
    bytes = word;
}

void XlsxSheet::startRow(int row) {
    if (row < fRow || row >= kMaxRows)
        FailCell(row, 0, QStringLiteral("las filas no van en orden"));
    CellMarkup markup(fDeflate->room(kRowMarkupRoom));
    if (fRow >= 0)
        markup.put("</row>");
    // A row that follows the one before needs no number: readers count it, and the
    // cells name their place anyway: 3% of a long sheet's bytes, spared the deflate.
    const bool follows = row == fRow + 1;
    fRow = row;
    fLastColumnInRow = -1;
    fRowDigits.assign(row + 1);
    if (follows) {
        markup.put("<row>");
    } else {
        markup.put("<row r=\"");
        markup.put(fRowDigits);
        markup.put('>');
    }
    fDeflate->advance(markup.end());
}

XlsxSheet::CellMarkup XlsxSheet::startCell(int row, int column, XlsxFormat format,
                                           std::string_view type, size_t contentBytes) {
    if (row != fRow)
        startRow(row);
    if (column <= fLastColumnInRow || column >= fColumnCount)
        FailCell(row, column, ColumnOutOfOrder());
    fLastColumnInRow = column;
    if (fFirstColumn < 0 || column < fFirstColumn)
        fFirstColumn = column;
    fLastColumn = std::max(fLastColumn, column);
    CellMarkup cell(fDeflate->room(kCellMarkupRoom + contentBytes));
    cell.put(fCellStarts[size_t(column)]);
    cell.put(fRowDigits);
    if (format.fIndex != 0) {
        cell.put(" s=\"");
        cell.putInteger(format.fIndex);
        cell.put('"');
    }
    if (!type.empty()) {
        cell.put(" t=\"");
        cell.put(type);
        cell.put('"');
    }
    return cell;
}

// Inline in every writer of a cell: a call per cell cost more than its two steps.
[[gnu::always_inline]] inline void XlsxSheet::endCell(const CellMarkup& cell) {
    fDeflate->advance(cell.end());
    fDeflate->handOverIfFull();
}

bool XlsxSheet::writeText(int row, int column, std::string_view utf8, XlsxFormat format) {
    fText.clear();
    const bool cut = AppendStoredText(utf8, fText, row, column);
    writeStoredText(row, column, fText, format);
    return cut;
}

void XlsxSheet::writeStoredText(int row, int column, std::string_view stored, XlsxFormat format) {
    if (stored.empty()) {
        if (format.fIndex != 0) {
            CellMarkup cell = startCell(row, column, format, {});
            cell.put("/>");
            endCell(cell);
        }
        return;
    }
    CellMarkup cell = startCell(row, column, format, "inlineStr", stored.size());
    // Blanks at either end would be dropped by XML readers unless marked.
    cell.put(IsXmlBlank(stored.front()) || IsXmlBlank(stored.back())
                 ? std::string_view("><is><t xml:space=\"preserve\">")
                 : std::string_view("><is><t>"));
    cell.put(stored);
    cell.put("</t></is></c>");
    endCell(cell);
}

void XlsxSheet::writeNumber(int row, int column, double value, XlsxFormat format, int decimals) {
    if (!std::isfinite(value))
        FailCell(row, column, QStringLiteral("el valor no es un número finito"));
    CellMarkup cell = startCell(row, column, format, {});
    cell.put("><v>");
    putNumber(cell, column, format, value, decimals);
    cell.put("</v></c>");
    endCell(cell);
}

void XlsxSheet::writeNumber(int row, int column, const DecimalNumber& number, XlsxFormat format) {
    CellMarkup cell = startCell(row, column, format, {});
    cell.put("><v>");
    putNumber(cell, column, format, number);
    cell.put("</v></c>");
    endCell(cell);
}

template <typename... Number>
void XlsxSheet::putNumber(CellMarkup& cell, int column, XlsxFormat format,
                          const Number&... number) {
    const char* start = cell.end();
    cell.putNumber(number...);
    if (format.fIndex == 0) {
        int& widest = fNumberChars[size_t(column)];
        widest = std::max(widest, int(cell.end() - start));
    }
}

XlsxSheet::CellMarkup XlsxSheet::startFormula(int row, int column, const RowFormula& formula,
                                              std::string_view type, size_t resultBytes) {
    if (formula.empty())
        FailCell(row, column, QStringLiteral("la fórmula está vacía"));
    if (column < 0 || column >= fColumnCount)
        FailCell(row, column, ColumnOutOfOrder());
    SharedFormula& shared = fSharedFormulas[size_t(column)];
    if (shared.started && row > shared.firstRow && row <= shared.lastRow) {
        CellMarkup cell = startCell(row, column, {}, type, shared.others.size() + resultBytes);
        cell.put(shared.others);
        cell.put("<v>");
        return cell;
    }
    const bool first = row == shared.firstRow;
    shared.started = first;
    const std::string_view start = first ? std::string_view(shared.first) : "><f>";
    const size_t rowNumbers = formula.fPieces.size() - 1;
    CellMarkup cell = startCell(row, column, {}, type,
                                start.size() + formula.fBytes +
                                    rowNumbers * sizeof fRowDigits.bytes + resultBytes);
    cell.put(start);
    cell.put(formula.fPieces.front());
    for (size_t i = 1; i < formula.fPieces.size(); ++i) {
        cell.putRowNumber(fRowDigits);
        cell.put(formula.fPieces[i]);
    }
    cell.put("</f><v>");
    return cell;
}

void XlsxSheet::writeFormula(int row, int column, const RowFormula& formula, double result,
                             int decimals) {
    if (!std::isfinite(result))
        FailCell(row, column, QStringLiteral("el valor no es un número finito"));
    CellMarkup cell = startFormula(row, column, formula, {}, 0);
    putNumber(cell, column, {}, result, decimals);
    cell.put("</v></c>");
    endCell(cell);
}

void XlsxSheet::writeFormula(int row, int column, const RowFormula& formula,
                             std::string_view result) {
    fText.clear();
    AppendStoredText(result, fText, row, column);
    CellMarkup cell = startFormula(row, column, formula, "str", fText.size());
    cell.put(fText);
    cell.put("</v></c>");
    endCell(cell);
}

void XlsxSheet::shareFormulaDown(int row, int column, int lastRow) {
    if (column < 0 || column >= fColumnCount || row < 0 || lastRow <= row || lastRow >= kMaxRows)
        FailCell(row, column, QStringLiteral("el grupo de fórmulas no cabe en la hoja"));
    SharedFormula& shared = fSharedFormulas[size_t(column)];
    const std::string group = std::to_string(fSharedGroups++);
    shared.firstRow = row;
    shared.lastRow = lastRow;
    shared.started = false;
    shared.first = "><f t=\"shared\" ref=\"" + CellReference(row, column) + ':' +
                   CellReference(lastRow, column) + "\" si=\"" + group + "\">";
    shared.others = "><f t=\"shared\" si=\"" + group + "\"/>";
}

void XlsxSheet::setColumnWidth(int column, double width) {
    if (column < 0 || column >= fColumnCount || !std::isfinite(width) || width < 0)
        throw Error(QStringLiteral("No se ha podido ajustar el ancho de la columna %1 del libro "
                                   "de Excel")
                        .arg(column + 1));
    fWidths[size_t(column)] = width;
}

void XlsxSheet::freezeRows(int rows) {
    fFrozenRows = std::clamp(rows, 0, kMaxRows - 1);
}

std::string XlsxSheet::head() const {
    std::string xml(kXmlDeclaration);
    xml += "<worksheet ";
    xml += kMainNamespace;
    xml += ' ';
    xml += kRelationshipsNamespace;
    xml += "><dimension ref=\"";
    if (fRow < 0) {
        xml += "A1";
    } else {
        // Every sheet written here starts at row 1 (the header).
        xml += CellReference(0, fFirstColumn);
        if (fRow > 0 || fLastColumn > fFirstColumn)
            xml += ':' + CellReference(fRow, fLastColumn);
    }
    xml += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"";
    if (fFrozenRows > 0) {
        xml += "><pane ySplit=\"" + std::to_string(fFrozenRows) + "\" topLeftCell=\"" +
               CellReference(fFrozenRows, 0) +
               "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection "
               "pane=\"bottomLeft\"/></sheetView>";
    } else {
        xml += "/>";
    }
    xml += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    std::string columns;
    for (size_t column = 0; column < fWidths.size(); ++column) {
        if (fWidths[column] <= 0)
            continue;
        columns += "<col min=\"" + std::to_string(column + 1) + "\" max=\"" +
                   std::to_string(column + 1) + "\" width=\"";
        AppendNumber(columns, StoredWidth(fWidths[column]));
        columns += "\" customWidth=\"1\"/>";
    }
    if (!columns.empty())
        xml += "<cols>" + columns + "</cols>";
    return xml;
}

void XlsxSheet::finish() {
    if (fRow >= 0)
        fDeflate->append("</row>");
    fDeflate->append(kSheetEnd);
    const ParallelDeflate::Result data = fDeflate->finish();
    fDeflate.reset();

    // Blanks between elements are allowed: they fill the room kept for the head.
    std::string headXml = head();
    if (headXml.size() > fHeadBytes)
        throw Error(QStringLiteral("No se ha podido escribir la cabecera de la hoja de Excel."));
    headXml.resize(fHeadBytes, ' ');
    fZip.writeAt(fHeadOffset, StoredBlocks(headXml));
    const std::uint32_t crc = CombineCrc32(Crc32(0, headXml), data.crc, data.size);
    fZip.endEntry(crc, StoredBlocksSize(fHeadBytes) + data.compressedSize,
                  headXml.size() + data.size);
}

XlsxWorkbook::XlsxWorkbook(int descriptor, int columnCount) : fZip(descriptor) {
    fZip.addEntry(
        "[Content_Types].xml",
        std::string(kXmlDeclaration) +
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "</Types>");
    fZip.addEntry("_rels/.rels",
                  std::string(kXmlDeclaration) +
                      "<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                      "</Relationships>");
    fZip.addEntry("xl/_rels/workbook.xml.rels",
                  std::string(kXmlDeclaration) +
                      "<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId2\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/styles\" Target=\"styles.xml\"/>"
                      "</Relationships>");
    fZip.addEntry("xl/workbook.xml",
                  std::string(kXmlDeclaration) + "<workbook " + std::string(kMainNamespace) + " " +
                      std::string(kRelationshipsNamespace) +
                      "><bookViews><workbookView/></bookViews><sheets><sheet name=\"" +
                      std::string(kSheetName) +
                      "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                      "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
    fSheet.reset(new XlsxSheet(fZip, columnCount));
}

XlsxWorkbook::~XlsxWorkbook() = default;

XlsxFormat XlsxWorkbook::addColorFormat(std::uint32_t fillRgb, std::uint32_t fontRgb) {
    fFormats.push_back({fillRgb & 0xFFFFFF, fontRgb & 0xFFFFFF});
    return XlsxFormat(int(fFormats.size()));
}

XlsxFormat XlsxWorkbook::addNumberFormat(std::string_view code) {
    fFormats.push_back({0, 0, std::string(code)});
    return XlsxFormat(int(fFormats.size()));
}

std::string XlsxWorkbook::styles() const {
    // One font per font colour and one fill per fill colour, as Excel keeps them.
    std::vector<std::uint32_t> fonts;
    std::vector<std::uint32_t> fills;
    std::string xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    const auto indexOf = [](std::vector<std::uint32_t>& list, std::uint32_t rgb) {
        const auto found = std::find(list.begin(), list.end(), rgb);
        if (found != list.end())
            return size_t(found - list.begin());
        list.push_back(rgb);
        return list.size() - 1;
    };
    // Custom number formats are numbered from 164, past Excel's built-in ones.
    constexpr int kFirstCustomFormat = 164;
    std::string numFmts;
    int customFormats = 0;
    for (const ColorFormat& format : fFormats) {
        if (!format.code.empty()) {
            const std::string id = std::to_string(kFirstCustomFormat + customFormats++);
            numFmts += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + format.code + "\"/>";
            xfs += "<xf numFmtId=\"" + id +
                   "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                   "applyNumberFormat=\"1\"/>";
            continue;
        }
        // Index 0 is the default font, 0 and 1 the fills every workbook has.
        const size_t font = indexOf(fonts, format.font) + 1;
        const size_t fill = indexOf(fills, format.fill) + 2;
        xfs += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(font) + "\" fillId=\"" +
               std::to_string(fill) +
               "\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\"/>";
    }
    std::string xml(kXmlDeclaration);
    xml += "<styleSheet ";
    xml += kMainNamespace;
    xml += ">";
    if (customFormats > 0)
        xml += "<numFmts count=\"" + std::to_string(customFormats) + "\">" + numFmts + "</numFmts>";
    xml += "<fonts count=\"" + std::to_string(fonts.size() + 1) +
           "\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    for (const std::uint32_t rgb : fonts)
        xml += "<font><sz val=\"11\"/><color rgb=\"" + Hex6(rgb) +
               "\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    xml += "</fonts><fills count=\"" + std::to_string(fills.size() + 2) +
           "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill>";
    for (const std::uint32_t rgb : fills)
        xml += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + Hex6(rgb) +
               "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    xml += "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
           "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
           "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"" +
           std::to_string(fFormats.size() + 1) + "\">" + xfs +
           "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/>"
           "</styleSheet>";
    return xml;
}

void XlsxWorkbook::close() {
    if (fClosed)
        throw Error(QStringLiteral("El libro de Excel ya está cerrado."));
    fClosed = true;
    fSheet->finish();
    fZip.addEntry("xl/styles.xml", styles());
    fZip.finish();
}

} // namespace tabulix::xlsx
