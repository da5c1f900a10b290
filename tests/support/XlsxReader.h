#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace tabulix::test {

// One cell of the first worksheet as the file holds it.
struct XlsxCell {
    QString reference; // A1
    QString type;      // n (also when the file leaves it out), s, inlineStr, str, e, b
    QString value;     // <v>, or the text of a string cell (shared string resolved,
                       // _xHHHH_ escapes decoded as Excel decodes them)
    QString formula;   // <f>, without "=" (a shared one as its own cell reads it)
    int style = 0;     // index into cellXfs
};

// Colours and number format of a cellXfs entry as ARGB hex ("FF4F81BD"); empty when not set.
struct XlsxStyle {
    QString fillColor;
    QString fontColor;
    QString numberFormat{}; // the formatCode of a custom number format; empty otherwise
};

// What the tests read back from an .xlsx: sheet1's name and cells, column widths and frozen
// pane, the styles, and the raw sheet XML.
struct XlsxContent {
    std::map<QString, XlsxCell> cells;  // by reference
    std::map<int, double> columnWidths; // 1-based column -> width
    int frozenRows = 0;
    QString dimension;
    QString sheetName; // the first sheet's tab
    std::vector<XlsxStyle> styles;
    QStringList sharedStrings;
    QByteArray sheetXml;

    // nullptr when the sheet has no such cell.
    const XlsxCell* cell(const QString& reference) const;
    const XlsxStyle& styleOf(const XlsxCell& cell) const;
};

// The named entry of a zip file; throws std::runtime_error when missing.
QByteArray ReadZipEntry(const QString& zipPath, const char* entryName);
// Throws std::runtime_error when the file is no readable workbook.
XlsxContent ReadXlsx(const QString& path);

} // namespace tabulix::test
