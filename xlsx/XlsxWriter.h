#pragma once

#include "xlsx/NumberText.h"
#include "xlsx/ParallelDeflate.h"
#include "xlsx/ZipWriter.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix::xlsx {

// A cell format of the workbook; valid while the workbook lives. A
// default-constructed format is the sheet's default one.
class XlsxFormat {
public:
    XlsxFormat() = default;

private:
    friend class XlsxWorkbook;
    friend class XlsxSheet;
    explicit XlsxFormat(int index) : fIndex(index) {}
    int fIndex = 0; // into the styles' cellXfs
};

// A formula whose text differs from row to row only by the row's number, as a sum's
// =B7+D7 does: the pieces between which the sheet puts the number of the row it is
// written in. Made once for every row; a formula of one piece is the same in all.
class RowFormula {
public:
    // {"=B", "+D", ""} for =B7+D7 in row 7; the leading "=" may be left out.
    explicit RowFormula(std::vector<std::string> pieces);
    bool empty() const { return fPieces.empty(); }

private:
    friend class XlsxSheet;
    std::vector<std::string> fPieces; // escaped for the sheet's XML
    size_t fBytes = 0;                // of all the pieces
};

// Whether a text to be written may not be UTF-8, and is checked, or is known to be (a
// file's values, which the reader has checked or converted).
enum class TextOrigin { Unchecked, KnownUtf8 };

// The workbook's single worksheet. Rows are streamed: they must be written in
// ascending order, and within a row the columns too, from one thread at a time.
// Rows and columns are 0-based. Every call throws tabulix::Error on failure.
class XlsxSheet {
public:
    // Excel's limit of characters in a cell, counted in UTF-16 units.
    static constexpr int kMaxTextLength = 32767;
    // Appends utf8 to out as the sheet's XML stores it in a text element: _xHHHH_
    // escapes for a literal escape, NUL, U+FFFE, U+FFFF and the control
    // characters XML 1.0 forbids, entities for &, < and >; cut at a character
    // boundary where it would pass Excel's limit, and true returned then. row and
    // column name the cell in the error thrown for a text that is not UTF-8; a text
    // known to be UTF-8 (origin) is not checked again.
    static bool AppendStoredText(std::string_view utf8, std::string& out, int row, int column,
                                 TextOrigin origin = TextOrigin::Unchecked);

    // Writes text exactly as given; true when it had to be cut to Excel's limit.
    // An empty text writes a blank cell when a format is given, else nothing.
    bool writeText(int row, int column, std::string_view utf8, XlsxFormat format = {});
    // The second half of writeText, for a writer that prepares texts on one thread
    // and writes them on another: writes a text that AppendStoredText gave.
    void writeStoredText(int row, int column, std::string_view stored, XlsxFormat format = {});
    // Written in the shortest form that reads back exactly, whatever the locale.
    // decimals: as NumberText takes it, how many the value's text likely has at most.
    void writeNumber(int row, int column, double value, XlsxFormat format = {}, int decimals = -1);
    // The same for a number known by the decimal text it was read from.
    void writeNumber(int row, int column, const DecimalNumber& number, XlsxFormat format = {});
    // A formula, not empty, and the result it stores, shown by viewers that do not
    // recalculate.
    void writeFormula(int row, int column, const RowFormula& formula, double result,
                      int decimals = -1);
    void writeFormula(int row, int column, const RowFormula& formula, std::string_view result);
    // A formula filled down a column, kept as Excel keeps it (a shared formula): the
    // formula written next in row of column is also that of each row below it to
    // lastRow, whose cells must follow in that column, one per row, each written with
    // that same formula. The first cell carries the formula and the range, the others
    // only the group's number: far less for the sheet to hold and to compress.
    void shareFormulaDown(int row, int column, int lastRow);
    // Width in Excel's character units; may be called after the last row.
    void setColumnWidth(int column, double width);
    // The most characters of a number written in column without a format, a formula's
    // result included: fitting a column to its numbers needs their texts, which the
    // sheet has made anyway.
    int widestPlainNumber(int column) const { return fNumberChars[size_t(column)]; }
    // Keeps the first rows in view while scrolling; may be called after the last row.
    void freezeRows(int rows);

private:
    friend class XlsxWorkbook;
    XlsxSheet(ZipWriter& zip, int columnCount);

    // A cell's markup and value, written in place: a sheet has millions of cells, and an
    // append per piece of markup cost more than the pieces themselves.
    class CellMarkup;

    // Checks the cell's place and writes its tag's start, with room after it for the
    // rest of the markup and contentBytes of text. Every cell names its place (r="B7"),
    // though the format lets a cell that follows its neighbour leave it out: Gnumeric
    // reads such a cell into column -1 and loses the row.
    CellMarkup startCell(int row, int column, XlsxFormat format, std::string_view type,
                         size_t contentBytes = 0);
    // Takes what the cell's markup holds into the sheet.
    void endCell(const CellMarkup& cell);
    // Puts a number's text into cell; a plain one's characters count for its column.
    template <typename... Number>
    void putNumber(CellMarkup& cell, int column, XlsxFormat format, const Number&... number);
    void startRow(int row);
    // A formula cell up to its value, with room for resultBytes of it.
    CellMarkup startFormula(int row, int column, const RowFormula& formula, std::string_view type,
                            size_t resultBytes);
    std::string head() const;
    // Ends the sheet's stream and completes its zip entry.
    void finish();

    ZipWriter& fZip;
    const int fColumnCount;
    // A short piece of markup kept in a whole block, so that it is copied as one.
    struct MarkupPiece {
        char bytes[16] = {};
        std::uint8_t size = 0;
        void assign(std::string_view text);
    };
    std::vector<MarkupPiece> fCellStarts; // <c r="B, per column
    std::unique_ptr<ParallelDeflate> fDeflate;
    std::uint64_t fHeadOffset = 0; // where the head's stored blocks go
    size_t fHeadBytes = 0;         // the room for the head, padded with blanks
    int fRow = -1;                 // the open row, the last one written; -1 before the first
    // The open row's number, 1-based, and the closing quote, in the bytes of one word
    // (at most "1048576\""), built in a register and stored whole: its cells read it back
    // whole at once, which a copy made byte by byte would stall.
    struct RowDigits {
        std::uint64_t bytes = 0;
        std::uint8_t size = 0;
        void assign(int number);
    };
    RowDigits fRowDigits;
    int fFirstColumn = -1;
    int fLastColumn = -1;
    int fLastColumnInRow = -1;
    std::vector<double> fWidths;   // 0 where none is set
    std::vector<int> fNumberChars; // widestPlainNumber's, per column
    std::string fText;             // writeText's stored form, reused from call to call
    int fFrozenRows = 0;
    // Per column, the formula shared down it last (shareFormulaDown): the rows it covers,
    // whether its first cell was written, and the markup of that cell's formula and of the
    // others'.
    struct SharedFormula {
        int firstRow = -1;
        int lastRow = -1;
        bool started = false;
        std::string first;
        std::string others;
    };
    std::vector<SharedFormula> fSharedFormulas;
    int fSharedGroups = 0;
};

// A new .xlsx workbook with one worksheet, written into an open, empty file as the
// rows come and completed by close(). The sheet's XML is deflated on worker
// threads while the next rows are written, so memory stays small whatever the
// number of rows. A workbook destroyed unclosed leaves an incomplete file, which
// the caller discards.
class XlsxWorkbook {
public:
    // descriptor: the file (not owned). columnCount: the sheet's columns, at least 1.
    // Throws tabulix::Error when the file cannot be written.
    XlsxWorkbook(int descriptor, int columnCount);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    XlsxSheet& sheet() { return *fSheet; }
    // A format with a solid fill and a font colour, both as 0xRRGGBB.
    XlsxFormat addColorFormat(std::uint32_t fillRgb, std::uint32_t fontRgb);
    // A format that shows numbers with a number format code such as "dd/mm/yyyy"
    // (written as given: no double quotes, "&" or "<" in it).
    XlsxFormat addNumberFormat(std::string_view code);
    // Completes the file. Throws tabulix::Error when that fails; the workbook
    // can no longer be used either way.
    void close();

private:
    // A colour format, or a number format when code is not empty.
    struct ColorFormat {
        std::uint32_t fill;
        std::uint32_t font;
        std::string code{};
    };
    std::string styles() const;

    ZipWriter fZip;
    std::unique_ptr<XlsxSheet> fSheet;
    std::vector<ColorFormat> fFormats;
    bool fClosed = false;
};

} // namespace tabulix::xlsx
