#pragma once

#include "conversion/CellValue.h"
#include "conversion/DataWarnings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

namespace tabulix {

// How the columns' decimal marks are chosen: one mark forced for every column, or
// each column's own found from its values, with fallback where they do not tell.
struct DecimalMarkRule {
    std::optional<DecimalMark> forced;
    DecimalMark fallback = DecimalMark::dmComma;
};

// The mark of the user's locale (QLocale::system()): "," in Spanish.
DecimalMark SystemDecimalMark();

// The value of Config.ini's "Fichero"/"SeparadorDecimal" or the converter's
// --decimal: "auto" (or empty) gives no forced mark, "," and "." force theirs.
// Throws tabulix::Error with a Spanish message for anything else.
std::optional<DecimalMark> ParseDecimalMarkText(const QString& text);

// Counts, per column, the values that are numbers only with the comma or only with
// the point, over the whole file, and then chooses each column's mark: the one kind
// seen, or the fallback when neither or both were seen.
class DecimalMarkVotes {
public:
    explicit DecimalMarkVotes(size_t columns) : fCounts(columns) {}
    size_t size() const { return fCounts.size(); }

    void note(size_t column, std::string_view value) {
        switch (DecimalEvidenceOf(value)) {
        case DecimalEvidence::deNone:
            break;
        case DecimalEvidence::deCommaOnly:
            ++fCounts[column].comma;
            break;
        case DecimalEvidence::dePointOnly:
            ++fCounts[column].point;
            break;
        }
    }

    // One mark per column. notes, when given, receives the columns (named by
    // names[i]) where values of the other mark stay text.
    std::vector<DecimalMark> resolve(const DecimalMarkRule& rule, const QStringList& names,
                                     std::vector<DecimalMarkNote>* notes = nullptr) const;

private:
    struct Counts {
        qint64 comma = 0;
        qint64 point = 0;
    };
    std::vector<Counts> fCounts;
};

} // namespace tabulix
