#include "platform/XlsxWriter.h"

#include "platform/Error.h"
#include "platform/Utf8.h"

#include <QFile>
#include <cmath>
#include <xlsxwriter.h>

namespace tabulix::platform {

namespace {

// The library reads 0 as "no colour"; black has its own code.
lxw_color_t LibraryColor(std::uint32_t rgb) {
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

QString LibraryText(lxw_error code) {
    return QString::fromUtf8(lxw_strerror(code));
}

[[noreturn]] void Fail(lxw_error code, const QString& what) {
    throw Error(
        QStringLiteral("No se ha podido %1 del libro de Excel: %2").arg(what, LibraryText(code)));
}

// what: the Spanish action that failed, as in "escribir la celda".
void Check(lxw_error code, const QString& what) {
    if (code != LXW_NO_ERROR)
        Fail(code, what);
}

QString CellText(int row, int column) {
    return QStringLiteral("escribir la celda de la fila %1, columna %2")
        .arg(row + 1)
        .arg(column + 1);
}

// For the per-cell writes: the message is only built when the write has failed.
void CheckCell(lxw_error code, int row, int column) {
    if (code != LXW_NO_ERROR)
        Fail(code, CellText(row, column));
}

void CheckFinite(double value, int row, int column) {
    if (!std::isfinite(value))
        throw Error(QStringLiteral("No se ha podido %1 del libro de Excel: el valor no es un "
                                   "número finito")
                        .arg(CellText(row, column)));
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

// Texts with nothing to escape and surely within the limit go to the library as they are.
bool NeedsPreparing(std::string_view text) {
    if (text.size() > size_t(XlsxSheet::kMaxTextLength))
        return true;
    for (char c : text)
        if (c == '_' || c == '\0' || static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// U+FFFE and U+FFFF (UTF-8 EF BF BE, EF BF BF) are valid Unicode but not allowed
// in XML: written raw they would make the workbook unreadable.
bool IsXmlNonCharacter(std::string_view text, size_t pos) {
    return pos + 3 <= text.size() && static_cast<unsigned char>(text[pos]) == 0xEF &&
           static_cast<unsigned char>(text[pos + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[pos + 2]) & 0xFE) == 0xBE;
}

// The escape the file stores for the character at pos, or an empty view when it
// is stored as it is.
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

// Appends the text as the file stores it to out: literal escapes protected, a NUL
// (which a C string cannot carry) and the two characters XML refuses written as
// escapes, as the library writes control characters, and cut at a character
// boundary where the stored form would pass Excel's limit, which Excel counts in
// UTF-16 units (a character past U+FFFF counts two). True when cut. text is valid
// UTF-8.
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

} // namespace

CNumericLocaleScope::CNumericLocaleScope() {
    // One "C" locale object for the whole run: creating it per call would cost more
    // than the numbers it formats.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    if (cLocale != locale_t(nullptr))
        fPrevious = uselocale(cLocale);
}

CNumericLocaleScope::~CNumericLocaleScope() {
    if (fPrevious != locale_t(nullptr))
        uselocale(fPrevious);
}

bool XlsxSheet::AppendStoredText(std::string_view utf8, std::string& out, int row, int column) {
    if (!NeedsPreparing(utf8)) {
        out.append(utf8);
        return false;
    }
    if (!IsValidUtf8(utf8))
        throw Error(QStringLiteral("No se ha podido %1 del libro de Excel: el texto no es "
                                   "UTF-8 válido")
                        .arg(CellText(row, column)));
    return AppendPreparedText(utf8, out);
}

bool XlsxSheet::writeText(int row, int column, std::string_view utf8, XlsxFormat format) {
    fText.clear();
    const bool cut = AppendStoredText(utf8, fText, row, column);
    writeStoredText(row, column, fText.c_str(), format);
    return cut;
}

void XlsxSheet::writeStoredText(int row, int column, const char* stored, XlsxFormat format) {
    // Any write may flush the previous row, numbers included.
    CNumericLocaleScope cNumbers;
    CheckCell(worksheet_write_string(fSheet, row, column, stored, format.fFormat), row, column);
}

void XlsxSheet::writeNumber(int row, int column, double value) {
    CheckFinite(value, row, column);
    CNumericLocaleScope cNumbers;
    CheckCell(worksheet_write_number(fSheet, row, column, value, nullptr), row, column);
}

void XlsxSheet::writeFormula(int row, int column, const char* formula, double result) {
    CheckFinite(result, row, column);
    CNumericLocaleScope cNumbers;
    CheckCell(worksheet_write_formula_num(fSheet, row, column, formula, nullptr, result), row,
              column);
}

void XlsxSheet::writeFormula(int row, int column, const char* formula, const char* result) {
    CNumericLocaleScope cNumbers;
    CheckCell(worksheet_write_formula_str(fSheet, row, column, formula, nullptr, result), row,
              column);
}

void XlsxSheet::setColumnWidth(int column, double width) {
    CNumericLocaleScope cNumbers;
    Check(worksheet_set_column(fSheet, column, column, width, nullptr),
          QStringLiteral("ajustar el ancho de la columna %1").arg(column + 1));
}

void XlsxSheet::freezeRows(int rows) {
    CNumericLocaleScope cNumbers;
    worksheet_freeze_panes(fSheet, rows, 0);
}

XlsxWorkbook::XlsxWorkbook(const QString& path, const QString& tempFolder) {
    QByteArray folder = QFile::encodeName(tempFolder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    // Past 4 GB a plain zip is corrupt; ZIP64 is only used where it is needed.
    options.use_zip64 = LXW_TRUE;
    fWorkbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!fWorkbook)
        throw Error(QStringLiteral("No se ha podido crear el libro de Excel: falta memoria"));
    // The name Excel gives a new sheet in Spanish.
    lxw_worksheet* sheet = workbook_add_worksheet(fWorkbook, "Hoja1");
    // Without its temporary file the sheet would keep every row in memory.
    if (!sheet || !sheet->optimize_tmpfile) {
        lxw_workbook_free(fWorkbook);
        throw Error(QStringLiteral("No se ha podido crear la hoja del libro de Excel: no se puede "
                                   "crear un fichero temporal en la carpeta «%1»")
                        .arg(tempFolder));
    }
    fSheet.fSheet = sheet;
}

XlsxWorkbook::~XlsxWorkbook() {
    if (!fWorkbook)
        return;
    // The library's own free leaves the sheet's temporary file open (it is already
    // unlinked, so closing it is all that is left to do).
    if (fSheet.fSheet && fSheet.fSheet->optimize_tmpfile) {
        fclose(fSheet.fSheet->optimize_tmpfile);
        fSheet.fSheet->optimize_tmpfile = nullptr;
        fSheet.fSheet->file = nullptr;
    }
    lxw_workbook_free(fWorkbook);
}

XlsxFormat XlsxWorkbook::addColorFormat(std::uint32_t fillRgb, std::uint32_t fontRgb) {
    lxw_format* format = workbook_add_format(fWorkbook);
    if (!format)
        throw Error(QStringLiteral("No se ha podido crear un formato del libro de Excel: falta "
                                   "memoria"));
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_bg_color(format, LibraryColor(fillRgb));
    format_set_font_color(format, LibraryColor(fontRgb));
    return XlsxFormat(format);
}

void XlsxWorkbook::close() {
    lxw_workbook* workbook = fWorkbook;
    // workbook_close releases the workbook whatever its result.
    fWorkbook = nullptr;
    fSheet.fSheet = nullptr;
    CNumericLocaleScope cNumbers;
    Check(workbook_close(workbook), QStringLiteral("guardar el fichero"));
}

} // namespace tabulix::platform
