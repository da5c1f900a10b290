/*
 * Reads the locale's and the configured decimal mark and chooses each column's mark from the
 * counts that note gathers. OwnMark gives a column's own verdict. needsOtherColumns tells the
 * caller whether counting the file's unconverted columns could still decide something. resolve
 * then applies, per column, the forced mark, the column's own mark, the mark every telling column
 * agreed on, the field-separator rule and the fallback, in that order, and records the notes the
 * user is warned with.
 */
#include "engine/DecimalMarks.h"

#include "platform/Error.h"
#include "platform/SystemFacts.h"

#include <QLocale>

namespace tabulix {

DecimalMark SystemDecimalMark() {
    // Any decimal point other than "," is taken as the point.
    return platform::EnvironmentLocale("LC_NUMERIC").decimalPoint() == QStringLiteral(",")
               ? DecimalMark::dmComma
               : DecimalMark::dmPoint;
}

std::optional<DecimalMark> ParseDecimalMarkText(const QString& text) {
    const QString value = text.trimmed();
    // No value means no forced mark: each column decides.
    if (value.isEmpty() || value.compare(u"auto", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (value == u",")
        return DecimalMark::dmComma;
    if (value == u".")
        return DecimalMark::dmPoint;
    throw Error(QStringLiteral("El separador decimal «%1» no es válido: use «auto» (según cada "
                               "columna), «,» o «.».")
                    .arg(value));
}

void DecimalMarkVotes::noteEither(Counts& counts, std::string_view value, bool quoted) {
    ++counts.either;
    // One quoted value is enough to mark the column; the sample keeps only the first value.
    counts.eitherQuoted = counts.eitherQuoted || quoted;
    if (counts.sample.empty())
        counts.sample.assign(value);
}

// A column holding both kinds, or neither, chooses nothing.
std::optional<DecimalMark> DecimalMarkVotes::OwnMark(const Counts& counts) {
    if (counts.comma > 0 && counts.point == 0)
        return DecimalMark::dmComma;
    if (counts.point > 0 && counts.comma == 0)
        return DecimalMark::dmPoint;
    return std::nullopt;
}

bool DecimalMarkVotes::needsOtherColumns(const DecimalMarkRule& rule) const {
    if (rule.forced)
        return false;
    bool undecided = false;
    for (const Counts& counts : fCounts) {
        // A column here already tells a mark, so other columns add nothing.
        if (OwnMark(counts))
            return false;
        undecided = undecided || (counts.comma == 0 && counts.point == 0 && counts.either > 0);
    }
    return undecided;
}

std::vector<DecimalMark> DecimalMarkVotes::resolve(const DecimalMarkRule& rule, char32_t separator,
                                                   const QStringList& names,
                                                   std::vector<DecimalMarkNote>* notes,
                                                   const DecimalMarkVotes* otherColumns) const {
    // The file's mark: the one all the columns that tell choose, when they agree.
    // (A mark and a flag rather than an optional: MinGW's GCC 12 at -O3 takes the optional's
    // value for unset in the loop below.)
    DecimalMark fileMark = rule.fallback;
    bool toldByFile = false;
    bool agreed = true;
    // agreed stays true only while every telling column names the same mark: one comma column and
    // one point column leave toldByFile false, and no file mark is used.
    const auto vote = [&](const std::vector<Counts>& columns) {
        for (const Counts& counts : columns) {
            if (const std::optional<DecimalMark> own = OwnMark(counts)) {
                agreed = agreed && (!toldByFile || fileMark == *own);
                fileMark = *own;
                toldByFile = true;
            }
        }
    };
    vote(fCounts);
    if (otherColumns)
        vote(otherColumns->fCounts);
    toldByFile = toldByFile && agreed;

    std::vector<DecimalMark> marks;
    marks.reserve(fCounts.size());
    for (size_t i = 0; i < fCounts.size(); ++i) {
        const Counts& counts = fCounts[i];
        const bool toldNothing = counts.comma == 0 && counts.point == 0;
        bool fellBack = false;
        const DecimalMark mark = [&] {
            if (rule.forced)
                return *rule.forced;
            if (const std::optional<DecimalMark> own = OwnMark(counts))
                return *own;
            if (toldNothing && toldByFile)
                return fileMark;
            // With "," as the field separator, a column whose only values read either way, all
            // unquoted, such as "1.500", gets the point.
            if (toldNothing && separator == U',' && counts.either > 0 && !counts.eitherQuoted)
                return DecimalMark::dmPoint;
            // Only columns that held values read either way fall back with a note; a column with
            // no evidence at all takes the fallback silently.
            fellBack = toldNothing && counts.either > 0;
            return rule.fallback;
        }();
        marks.push_back(mark);
        if (!notes)
            continue;
        const QString name = names.value(qsizetype(i));
        // Values of the other kind are kept as text: with the comma chosen and 3 point-only
        // values, the note counts 3.
        const qint64 keptAsText = mark == DecimalMark::dmComma ? counts.point : counts.comma;
        if (keptAsText > 0) { // a forced mark, or a column of both kinds
            DecimalMarkNote note;
            note.column = name;
            note.used = mark;
            note.keptAsText = keptAsText;
            note.forced = bool(rule.forced);
            notes->push_back(note);
        } else if (fellBack) {
            DecimalMarkNote note;
            note.kind = DecimalMarkNote::Kind::nkFallback;
            note.column = name;
            note.used = mark;
            note.sample = QString::fromUtf8(counts.sample.data(), qsizetype(counts.sample.size()));
            notes->push_back(note);
        }
    }
    return marks;
}

} // namespace tabulix
