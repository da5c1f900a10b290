#pragma once

#include "xlsx/XlsxWriter.h"

#include <QtGlobal>
#include <optional>
#include <vector>

namespace tabulix {

// Colours packed as Excel's object model takes them: red + 256 * green + 65536 * blue.
struct RangeColors {
    quint32 interior;
    quint32 font;
};

// The colours of the range styles 0 to 12; nothing for any other number.
std::optional<RangeColors> RangeStyleColors(int style);

// Header cells of the sheet: row 1, sheet columns first to last (0-based, inclusive).
struct HeaderRange {
    int first;
    int last;
};

// The formats of the header row's cells, one per sheet column, given by range
// before the row is written: rows are streamed, so a written cell cannot be restyled.
class HeaderFormats {
public:
    HeaderFormats(xlsx::XlsxWorkbook& workbook, int columnCount);
    xlsx::XlsxFormat at(int column) const { return fFormats[column]; }

private:
    friend void SetRangeColors(HeaderFormats& header, HeaderRange range, quint32 interiorColor,
                               quint32 fontColor);
    xlsx::XlsxWorkbook& fWorkbook;
    std::vector<xlsx::XlsxFormat> fFormats;
};

// Gives the range a fill and a font colour (packed as above). Columns outside the
// header are left alone, and so is an empty range (last < first).
void SetRangeColors(HeaderFormats& header, HeaderRange range, quint32 interiorColor,
                    quint32 fontColor);
// Gives the range the colours of a range style; any other number leaves it unchanged.
void SetRangeStyle(HeaderFormats& header, HeaderRange range, int style);

} // namespace tabulix
