#pragma once

#include <QString>
#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>

// libxlsxwriter's types, so that users of the wrapper need not include its headers.
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tabulix::platform {

// Switches the calling thread to the "C" number format while alive. libxlsxwriter
// prints numbers with snprintf, which follows the process locale: under es_ES it
// would write 1,5 into the XML and Excel would reject the file.
class CNumericLocaleScope {
public:
    CNumericLocaleScope();
    ~CNumericLocaleScope();
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t fPrevious = nullptr;
};

// A cell format of the workbook; owned by the workbook, valid while it lives.
// A default-constructed format is the sheet's default one.
class XlsxFormat {
public:
    XlsxFormat() = default;

private:
    friend class XlsxWorkbook;
    friend class XlsxSheet;
    explicit XlsxFormat(lxw_format* format) : fFormat(format) {}
    lxw_format* fFormat = nullptr;
};

// The workbook's single worksheet. Rows must be written in ascending order (the
// workbook streams them to a temporary file); within a row, any column order works.
// Rows and columns are 0-based. Every call throws tabulix::Error on failure.
class XlsxSheet {
public:
    // Excel's limit of characters in a cell, counted in UTF-16 units.
    static constexpr int kMaxTextLength = 32767;
    // Writes text exactly as given (valid UTF-8; an invalid text throws). A text over
    // Excel's limit is cut at a character boundary to fit, and true is returned.
    // An empty text writes a blank cell when a format is given, else nothing.
    bool writeText(int row, int column, std::string_view utf8, XlsxFormat format = {});
    // The two halves of writeText, for a writer that prepares texts on one thread
    // and writes them on another. AppendStoredText appends the form the file stores
    // (escapes, cut to the limit) to out and returns true when it cut; row and column
    // name the cell in its error. writeStoredText writes such a text, NUL-terminated.
    static bool AppendStoredText(std::string_view utf8, std::string& out, int row, int column);
    void writeStoredText(int row, int column, const char* stored, XlsxFormat format = {});
    void writeNumber(int row, int column, double value);
    // A formula (with or without its leading "="; NUL-terminated, as the cells of a
    // batch hold it) and the result it stores, shown by viewers that do not
    // recalculate.
    void writeFormula(int row, int column, const char* formula, double result);
    void writeFormula(int row, int column, const char* formula, const char* result);
    // Width in Excel's character units; may be called after the last row.
    void setColumnWidth(int column, double width);
    // Keeps the first rows in view while scrolling.
    void freezeRows(int rows);

private:
    friend class XlsxWorkbook;
    explicit XlsxSheet(lxw_worksheet* sheet) : fSheet(sheet) {}

    lxw_worksheet* fSheet;
    std::string fText; // writeText's stored form, reused from call to call
};

// A new .xlsx workbook with one worksheet, written to its file by close(). Until
// then cell data lives in temporary files in tempFolder, so memory stays small
// whatever the number of rows. Destroying an unclosed workbook discards it and
// writes nothing.
class XlsxWorkbook {
public:
    // Throws tabulix::Error when the workbook cannot be set up.
    XlsxWorkbook(const QString& path, const QString& tempFolder);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    XlsxSheet& sheet() { return fSheet; }
    // A format with a solid fill and a font colour, both as 0xRRGGBB.
    XlsxFormat addColorFormat(std::uint32_t fillRgb, std::uint32_t fontRgb);
    // Writes the file. Throws tabulix::Error when that fails; the workbook is
    // released either way and can no longer be used.
    void close();

private:
    lxw_workbook* fWorkbook = nullptr;
    XlsxSheet fSheet{nullptr};
};

} // namespace tabulix::platform
