#include "support/XlsxReader.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <memory>
#include <minizip/unzip.h>
#include <stdexcept>

namespace tabulix::test {

namespace {

[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Excel's escape of characters in text: _xHHHH_ stands for U+HHHH.
QString DecodeEscapes(const QString& text) {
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
    return DecodeEscapes(text);
}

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
    for (size_t i = 0; i < xfs.size(); ++i) {
        const auto [font, fill] = xfs[i];
        const auto code = formatCodes.find(xfFormats[i]);
        styles.push_back({size_t(fill) < fillColors.size() ? fillColors[size_t(fill)] : QString(),
                          size_t(font) < fontColors.size() ? fontColors[size_t(font)] : QString(),
                          code != formatCodes.end() ? code->second : QString()});
    }
    return styles;
}

void ReadCell(QXmlStreamReader& xml, XlsxContent& content) {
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
            cell.formula = xml.readElementText();
        else if (xml.name() == QLatin1String("is"))
            cell.value = ReadStringItem(xml);
        else
            xml.skipCurrentElement();
    }
    if (cell.type == QLatin1String("s")) {
        const int index = cell.value.toInt();
        if (index < 0 || index >= content.sharedStrings.size())
            Fail(QStringLiteral("shared string index out of range in %1").arg(cell.reference));
        cell.value = content.sharedStrings[index];
    } else if (cell.type == QLatin1String("str")) {
        cell.value = DecodeEscapes(cell.value);
    }
    content.cells[cell.reference] = cell;
}

void ReadSheet(const QByteArray& data, XlsxContent& content) {
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        if (name == QLatin1String("c")) {
            ReadCell(xml, content);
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
    if (xml.hasError())
        Fail(QStringLiteral("sheet1.xml: %1").arg(xml.errorString()));
}

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

} // namespace

const XlsxCell* XlsxContent::cell(const QString& reference) const {
    const auto it = cells.find(reference);
    return it == cells.end() ? nullptr : &it->second;
}

const XlsxStyle& XlsxContent::styleOf(const XlsxCell& cell) const {
    static const XlsxStyle none;
    return size_t(cell.style) < styles.size() ? styles[size_t(cell.style)] : none;
}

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
