#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

// The separator character for the text of the separator box: "TAB" in any letter
// case is the tab character, a single character is itself, and anything else
// (empty, or longer) falls back to ",", so a split always has a separator.
char32_t CsvSeparatorFromText(const QString& text);

// Validation of a separator the user typed: an empty QString when it is accepted
// (empty, one character, or TAB in any case), else "Separador no permitido".
QString ValidateSeparatorText(const QString& text);

// Splits UTF-8 lines into fields with the CSV quoting rules of the program: the
// double quotation mark quotes, a doubled mark inside quotes stands for one, an
// unclosed quotation takes the rest of the line, and nothing is trimmed.
// Fields are views into the line, or into the splitter's own scratch buffer for
// quoted fields with doubled marks; they stay valid until the next split. No
// allocation per field: the buffers are reused from line to line.
class CsvSplitter {
public:
    // A separator that is no Unicode character (a surrogate, a value past U+10FFFF) is ",".
    explicit CsvSplitter(char32_t separator);

    const std::vector<std::string_view>& split(std::string_view line);
    char32_t separator() const { return fSeparator; }

    // The positions, in order, of the last split's fields that were quoted: a
    // quoted value may hold the separator, a plain one cannot. Kept as a list,
    // as most lines quote nothing.
    const std::vector<std::size_t>& quotedFields() const { return fQuoted; }
    // True when the last split ended inside a quotation that its line left open.
    bool endsInOpenQuotation() const { return fOpenAtEnd; }
    // For the line after one that ended inside a quotation: true when the
    // quotation, or one opened later on this line, is still open at its end. It
    // reuses the split's buffers, so the last split's fields are gone afterwards.
    bool quotationOpenAfter(std::string_view line);

private:
    void splitOnByte(std::string_view line, char separator);
    // Each appends one field starting at start and returns where the field ends.
    std::size_t readPlainField(std::string_view line, std::size_t start);
    std::size_t readQuotedField(std::string_view line, std::size_t openingMark);
    // For separators of more than one byte.
    std::size_t findSeparator(std::string_view line, std::size_t from) const;
    bool separatorAt(std::string_view line, std::size_t position) const;

    char32_t fSeparator;
    std::string fSeparatorUtf8; // the separator as UTF-8 bytes (1 to 4)
    std::vector<std::string_view> fFields;
    std::vector<std::size_t> fQuoted;
    // Collapsed quoted fields of the current line. It is sized to the line before
    // its first use in a split, so it never moves while views into it are handed out.
    std::string fScratch;
    std::size_t fScratchUsed = 0;
    bool fOpenAtEnd = false;
};

// A field's text as a QString. Unlike QString::fromUtf8, a U+FEFF that starts the
// field is kept: it is part of the field, not a byte-order mark.
QString FieldText(std::string_view utf8);

// The same split for a QString (header lines, stored sum lists): one QString per field.
QStringList SplitCsvLine(const QString& line, char32_t separator);

} // namespace tabulix
