/*
 * Reads a workbook back for tests, using minizip to open the zip and QXmlStreamReader to parse its
 * parts. ReadXlsx reads the optional shared strings first, then styles, the workbook's first sheet
 * name and sheet1.xml. That order matters because ReadSheet resolves each "s" cell's index against
 * the shared strings. ReadSheet collects cells, column widths, frozen rows and the dimension. It
 * also rebuilds shared formulas from each group's first cell and checks that the groups cover
 * their ranges. Every malformed input ends in Fail, which throws std::runtime_error.
 */
#include "support/XlsxReader.h"

#include "xlsx/ColumnLetters.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <minizip/unzip.h>
#include <stdexcept>

namespace tabulix::test {

namespace {

// Every parse and zip failure leaves through here as std::runtime_error, as the header promises.
[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Excel's escape of characters in text: _xHHHH_ stands for U+HHHH.
QString DecodeEscapes(const QString& text) {
    // Each match's four hex digits become one UTF-16 unit, and the text between matches is copied
    // unchanged. For example, "a_x0041_b" gives "aAb", while "_x12_" (too few digits) stays as it
    // is.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        decoded += text.mid(last, match.capturedStart() - last);
        decoded += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    return decoded + text.mid(last);
}

// The text of all <t> elements of the <si> or <is> element the reader is at (rich
// text runs joined); reads up to that element's end.
QString ReadStringItem(QXmlStreamReader& xml) {
    QString text;
    // Depth starts at 1 for the <si> or <is> element itself. A <t> is consumed whole by
    // readElementText, so its end tag never lowers the depth; other children such as <r> raise the
    // depth and their ends lower it. The loop stops at the item's own end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Escapes are decoded after the runs are joined.
    return DecodeEscapes(text);
}

// The position of each string in the list is the index that "s" cells hold in their <v>.
QStringList ReadSharedStrings(const QByteArray& data) {
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << ReadStringItem(xml);
    }
    return strings;
}

// The name of the workbook's first sheet, as its tab shows it.
QString ReadSheetName(const QByteArray& workbookXml) {
    QXmlStreamReader xml(workbookXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            return xml.attributes().value(QLatin1String("name")).toString();
    }
    return {};
}

QString ColorOf(QXmlStreamReader& xml) {
    return xml.attributes().value(QLatin1String("rgb")).toString();
}

// Tracks which container (fonts, fills, cellXfs, cellStyleXfs) was entered last. A <color> then
// updates the latest font and an <fgColor> the latest fill. Because cellStyleXfs counts as a
// section, its <xf> entries are not taken for cellXfs.
std::vector<XlsxStyle> ReadStyles(const QByteArray& data) {
    std::vector<QString> fontColors;
    std::vector<QString> fillColors;
    std::vector<std::pair<int, int>> xfs; // fontId, fillId
    std::vector<int> xfFormats;           // numFmtId
    std::map<int, QString> formatCodes;   // numFmtId -> formatCode
    QXmlStreamReader xml(data);
    QString section;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("fonts") || name == QLatin1String("fills") ||
            name == QLatin1String("cellXfs") || name == QLatin1String("cellStyleXfs")) {
            section = name.toString();
        } else if (section == QLatin1String("fonts") && name == QLatin1String("font")) {
            // An empty entry per <font> keeps vector positions equal to fontId, even for fonts
            // without a colour.
            fontColors.emplace_back();
        } else if (section == QLatin1String("fonts") && name == QLatin1String("color")) {
            fontColors.back() = ColorOf(xml);
        } else if (section == QLatin1String("fills") && name == QLatin1String("fill")) {
            fillColors.emplace_back();
        } else if (section == QLatin1String("fills") && name == QLatin1String("fgColor")) {
            fillColors.back() = ColorOf(xml);
        } else if (name == QLatin1String("numFmt")) {
            formatCodes[xml.attributes().value(QLatin1String("numFmtId")).toInt()] =
                xml.attributes().value(QLatin1String("formatCode")).toString();
        } else if (section == QLatin1String("cellXfs") && name == QLatin1String("xf")) {
            xfs.emplace_back(xml.attributes().value(QLatin1String("fontId")).toInt(),
                             xml.attributes().value(QLatin1String("fillId")).toInt());
            xfFormats.push_back(xml.attributes().value(QLatin1String("numFmtId")).toInt());
        }
    }
    std::vector<XlsxStyle> styles;
    // One style per cellXfs <xf>, in file order, so a cell's "s" attribute indexes this vector. A
    // fontId or fillId past the lists gives an empty colour. A numFmtId with no <numFmt> entry (a
    // built-in format) gives an empty format.
    for (size_t i = 0; i < xfs.size(); ++i) {
        const auto [font, fill] = xfs[i];
        const auto code = formatCodes.find(xfFormats[i]);
        styles.push_back({size_t(fill) < fillColors.size() ? fillColors[size_t(fill)] : QString(),
                          size_t(font) < fontColors.size() ? fontColors[size_t(font)] : QString(),
                          code != formatCodes.end() ? code->second : QString()});
    }
    return styles;
}

// A cell reference ("BC12") as its 1-based column and row; false when it is none.
bool SplitReference(const QString& reference, int& column, int& row) {
    // Letters count in base 26 from A=1. For "BC12", B=2 and C=3 give 2*26+3=55, and the row is
    // 12. Lowercase letters, "$" signs or more than three letters do not match.
    static const QRegularExpression shape(QStringLiteral("^([A-Z]{1,3})([0-9]+)$"));
    const auto match = shape.match(reference);
    if (!match.hasMatch())
        return false;
    column = 0;
    for (const QChar letter : match.captured(1))
        column = column * 26 + (letter.unicode() - 'A' + 1);
    row = match.captured(2).toInt();
    return true;
}

// The first cell of a group of shared formulas: where it is, its formula and the range
// the group covers.
struct SharedFormulaGroup {
    // The first cell's column and row, the formula as written there, and the far corner of its ref
    // range.
    int column = 0;
    int row = 0;
    QString formula;
    int lastColumn = 0;
    int lastRow = 0;
    QString range;
    qint64 cells = 1; // that read so far, the first included
};

// A group's formula as a cell the rows and columns given away from its first cell reads
// it, as Excel does: references without "$" move by as much.
QString MovedFormula(const QString& formula, int rows, int columns) {
    // The lookbehind skips text that continues a name, a sheet-qualified part or an earlier
    // reference. The lookahead skips function names such as LOG10( and longer identifiers. Group 1
    // and group 3 hold the "$" markers for column and row. For example, "A1*$B$2" moved by rows=2
    // and columns=1 becomes "B3*$B$2".
    static const QRegularExpression reference(
        QStringLiteral("(?<![A-Za-z0-9_$.])(\\$?)([A-Z]{1,3})(\\$?)([0-9]+)(?![0-9(A-Za-z_])"));
    QString moved;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(formula); it.hasNext();) {
        const auto match = it.next();
        int column = 0;
        int row = 0;
        // Always matches, because the regex already has the shape that SplitReference accepts.
        SplitReference(match.captured(2) + match.captured(4), column, row);
        if (match.captured(1).isEmpty())
            column += columns;
        if (match.captured(3).isEmpty())
            row += rows;
        moved += formula.mid(last, match.capturedStart() - last);
        moved += match.captured(1) + QString::fromStdString(xlsx::ColumnLetters(column)) +
                 match.captured(3) + QString::number(row);
        last = match.capturedEnd();
    }
    return moved + formula.mid(last);
}

// The formula of the <f> element the reader is at, a shared one's worked out from its
// group's first cell; reads up to the element's end.
QString ReadFormula(QXmlStreamReader& xml, const QString& reference,
                    std::map<QString, SharedFormulaGroup>& groups) {
    // Attributes are taken before readElementText, which moves the reader past the element. A
    // group's first cell has t="shared", an si id and a ref range, and its formula text is stored.
    // Later cells in the group carry only t and si with empty text, and their formula is derived
    // from the stored one.
    const auto attributes = xml.attributes();
    const bool shared = attributes.value(QLatin1String("t")) == QLatin1String("shared");
    const QString group = attributes.value(QLatin1String("si")).toString();
    const QString range = attributes.value(QLatin1String("ref")).toString();
    const QString text = xml.readElementText();
    if (!shared)
        return text;
    int column = 0;
    int row = 0;
    if (!SplitReference(reference, column, row))
        Fail(QStringLiteral("shared formula in a cell without its reference"));
    if (!range.isEmpty()) {
        // The range must have two ends and start at this very cell. For example, "B2:C4" at B2
        // stores lastColumn 3 and lastRow 4.
        SharedFormulaGroup first{column, row, text, 0, 0, range};
        const QStringList ends = range.split(u':');
        if (ends.size() != 2 || !SplitReference(ends[1], first.lastColumn, first.lastRow) ||
            ends[0] != reference)
            Fail(QStringLiteral("shared formula range %1 does not start at %2")
                     .arg(range, reference));
        // A later first cell with the same si replaces the stored group.
        groups[group] = first;
        return text;
    }
    const auto found = groups.find(group);
    if (found == groups.end())
        Fail(QStringLiteral("shared formula %1 in %2 before its group's first cell")
                 .arg(group, reference));
    SharedFormulaGroup& first = found->second;
    // The cell must lie within the group's range. For a group at B2 with "A1+1", cell B4 gives
    // rows 2 and columns 0, so its formula is "A3+1".
    if (column < first.column || column > first.lastColumn || row < first.row ||
        row > first.lastRow)
        Fail(QStringLiteral("%1 lies outside its shared formula's range").arg(reference));
    // The count is compared with the range's size once the whole sheet has been read.
    ++first.cells;
    return MovedFormula(first.formula, row - first.row, column - first.column);
}

void ReadCell(QXmlStreamReader& xml, XlsxContent& content,
              std::map<QString, SharedFormulaGroup>& sharedFormulas) {
    // A missing t means "n". A missing s gives style 0, because toInt of an empty value is 0.
    // readNextStartElement walks the children of <c> until its end tag, and unknown children are
    // skipped whole.
    XlsxCell cell;
    const auto attributes = xml.attributes();
    cell.reference = attributes.value(QLatin1String("r")).toString();
    cell.type = attributes.hasAttribute(QLatin1String("t"))
                    ? attributes.value(QLatin1String("t")).toString()
                    : QStringLiteral("n");
    cell.style = attributes.value(QLatin1String("s")).toInt();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("v"))
            cell.value = xml.readElementText();
        else if (xml.name() == QLatin1String("f"))
            cell.formula = ReadFormula(xml, cell.reference, sharedFormulas);
        else if (xml.name() == QLatin1String("is"))
            cell.value = ReadStringItem(xml);
        else
            xml.skipCurrentElement();
    }
    // Resolving the index needs content.sharedStrings to be filled already. Inline strings were
    // decoded in ReadStringItem, and "str" results are decoded here.
    if (cell.type == QLatin1String("s")) {
        const int index = cell.value.toInt();
        if (index < 0 || index >= content.sharedStrings.size())
            Fail(QStringLiteral("shared string index out of range in %1").arg(cell.reference));
        cell.value = content.sharedStrings[index];
    } else if (cell.type == QLatin1String("str")) {
        cell.value = DecodeEscapes(cell.value);
    }
    // A second cell with the same reference replaces the first.
    content.cells[cell.reference] = cell;
}

void ReadSheet(const QByteArray& data, XlsxContent& content) {
    QXmlStreamReader xml(data);
    std::map<QString, SharedFormulaGroup> sharedFormulas;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        // Cells delegate to ReadCell. Each <col> gives its width to every column from min to max
        // inclusive, and a missing or non-numeric width fails. Only a frozen pane sets frozenRows,
        // from ySplit.
        if (name == QLatin1String("c")) {
            ReadCell(xml, content, sharedFormulas);
        } else if (name == QLatin1String("col")) {
            const int first = attributes.value(QLatin1String("min")).toInt();
            const int last = attributes.value(QLatin1String("max")).toInt();
            bool ok = false;
            const double width = attributes.value(QLatin1String("width")).toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("bad column width"));
            for (int column = first; column <= last; ++column)
                content.columnWidths[column] = width;
        } else if (name == QLatin1String("pane") &&
                   attributes.value(QLatin1String("state")) == QLatin1String("frozen")) {
            content.frozenRows = attributes.value(QLatin1String("ySplit")).toInt();
        } else if (name == QLatin1String("dimension")) {
            content.dimension = attributes.value(QLatin1String("ref")).toString();
        }
    }
    // After the XML checks, every shared formula group must have been used by exactly as many
    // cells as its range holds. For example, B2:C4 needs 3*2=6 cells. The product is computed in
    // qint64.
    if (xml.hasError())
        Fail(QStringLiteral("sheet1.xml: %1").arg(xml.errorString()));
    // Our writer's groups cover exactly their cells, as Excel's own do.
    for (const auto& [group, first] : sharedFormulas)
        if (first.cells !=
            qint64(first.lastRow - first.row + 1) * (first.lastColumn - first.column + 1))
            Fail(QStringLiteral("shared formula range %1 holds cells outside its group")
                     .arg(first.range));
}

// Deleter for the minizip handle, so the zip is closed on every return, including those that
// throw.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

} // namespace

const XlsxCell* XlsxContent::cell(const QString& reference) const {
    const auto it = cells.find(reference);
    return it == cells.end() ? nullptr : &it->second;
}

// A style index outside cellXfs yields a default style with empty fields. The static keeps the
// returned reference valid.
const XlsxStyle& XlsxContent::styleOf(const XlsxCell& cell) const {
    static const XlsxStyle none;
    return size_t(cell.style) < styles.size() ? styles[size_t(cell.style)] : none;
}

// Opens the zip anew on each call and reads the entry in 64 KiB chunks. unzReadCurrentFile returns
// 0 at the end and a negative value on error.
QByteArray ReadZipEntry(const QString& zipPath, const char* entryName) {
    std::unique_ptr<void, ZipCloser> zip(unzOpen(zipPath.toLocal8Bit().constData()));
    if (!zip)
        Fail(QStringLiteral("not a zip file: %1").arg(zipPath));
    if (unzLocateFile(zip.get(), entryName, 0) != UNZ_OK)
        Fail(QStringLiteral("zip entry missing: %1").arg(QLatin1String(entryName)));
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
        Fail(QStringLiteral("cannot open zip entry %1").arg(QLatin1String(entryName)));
    QByteArray data;
    char buffer[65536];
    int read = 0;
    while ((read = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0)
        data.append(buffer, read);
    // unzCloseCurrentFile checks the CRC once the whole entry has been read.
    if (read < 0 || unzCloseCurrentFile(zip.get()) != UNZ_OK)
        Fail(QStringLiteral("corrupt zip entry %1").arg(QLatin1String(entryName)));
    return data;
}

// Only sharedStrings.xml is optional. Its presence is probed, then the handle is closed, because
// ReadZipEntry opens the file itself. A missing styles, workbook or sheet1 entry throws. Shared
// strings are read before the sheet because ReadCell resolves "s" cells against them.
XlsxContent ReadXlsx(const QString& path) {
    XlsxContent content;
    std::unique_ptr<void, ZipCloser> zip(unzOpen(path.toLocal8Bit().constData()));
    if (!zip)
        Fail(QStringLiteral("not a zip file: %1").arg(path));
    const bool hasSharedStrings = unzLocateFile(zip.get(), "xl/sharedStrings.xml", 0) == UNZ_OK;
    zip.reset();
    if (hasSharedStrings)
        content.sharedStrings = ReadSharedStrings(ReadZipEntry(path, "xl/sharedStrings.xml"));
    content.styles = ReadStyles(ReadZipEntry(path, "xl/styles.xml"));
    content.sheetName = ReadSheetName(ReadZipEntry(path, "xl/workbook.xml"));
    content.sheetXml = ReadZipEntry(path, "xl/worksheets/sheet1.xml");
    ReadSheet(content.sheetXml, content);
    return content;
}

} // namespace tabulix::test
