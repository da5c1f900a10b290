#pragma once

#include "engine/CellValue.h"
#include "engine/DataWarnings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

// How the columns' decimal marks are chosen: one mark forced for every column, or
// each column's own found from its values, with fallback where they do not tell.
struct DecimalMarkRule {
    std::optional<DecimalMark> forced;
    DecimalMark fallback = DecimalMark::dmComma;
};

// The mark of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG): "," in Spanish.
DecimalMark SystemDecimalMark();

// The value of Config.ini's "Fichero"/"SeparadorDecimal" or the converter's
// --decimal: "auto" (or empty) gives no forced mark, "," and "." force theirs.
// Throws tabulix::Error with a Spanish message for anything else.
std::optional<DecimalMark> ParseDecimalMarkText(const QString& text);

// Counts, per column, the values that are numbers only with the comma, only with
// the point, or with either (read differently), over the whole file, and then
// chooses each column's mark (see resolve).
class DecimalMarkVotes {
public:
    explicit DecimalMarkVotes(size_t columns) : fCounts(columns) {}
    size_t size() const { return fCounts.size(); }

    // quoted: the value was quoted in the file, so it may have held the separator.
    void note(size_t column, std::string_view value, bool quoted = false) {
        switch (DecimalEvidenceOf(value)) {
        case DecimalEvidence::deNone:
            break;
        case DecimalEvidence::deCommaOnly:
            ++fCounts[column].comma;
            break;
        case DecimalEvidence::dePointOnly:
            ++fCounts[column].point;
            break;
        case DecimalEvidence::deEither:
            noteEither(fCounts[column], value, quoted);
            break;
        }
    }

    // True when the file's columns not counted here could decide a mark: none is
    // forced, no column here tells one, and some column's values read either way.
    bool needsOtherColumns(const DecimalMarkRule& rule) const;

    // One mark per column, the first rule that tells deciding: the forced mark; the
    // one kind of number the column holds (both kinds: the fallback); the mark that
    // all the other columns telling one chose (those counted here and, when given,
    // otherColumns: the file's columns that are not converted); with "," as the
    // separator (the file's field separator), the point for a column whose values
    // read either way were never quoted, as an unquoted value cannot hold a decimal
    // comma there; else the fallback. notes, when given, receives the columns (named
    // by names[i]) where values of the other mark stay text, and those whose values
    // read either way were read as the fallback says for want of anything else.
    std::vector<DecimalMark> resolve(const DecimalMarkRule& rule, char32_t separator,
                                     const QStringList& names,
                                     std::vector<DecimalMarkNote>* notes = nullptr,
                                     const DecimalMarkVotes* otherColumns = nullptr) const;

private:
    // A cache line each: the window's load counts some columns on each of two threads.
    struct alignas(64) Counts {
        qint64 comma = 0;
        qint64 point = 0;
        qint64 either = 0;
        bool eitherQuoted = false;
        std::string sample; // the first value read either way, for the warning
    };
    static void noteEither(Counts& counts, std::string_view value, bool quoted);
    // The mark the column's own values choose, if they choose one.
    static std::optional<DecimalMark> OwnMark(const Counts& counts);

    std::vector<Counts> fCounts;
};

} // namespace tabulix
