/*
 * Chooses the decimal mark of numeric columns in three ways: from the system locale, from a
 * setting's text, or per column from counts of values that read as numbers with only a comma or
 * only a point. resolve turns the counts that DecimalMarkVotes::note gathers into one mark per
 * column. It can also list the columns where values of the other mark will stay text.
 */
#include "conversion/DecimalMarks.h"

#include "platform/Error.h"

#include <QLocale>

namespace tabulix {

DecimalMark SystemDecimalMark() {
    // Any locale whose decimal point is not exactly a comma gives the point.
    return QLocale::system().decimalPoint() == QStringLiteral(",") ? DecimalMark::dmComma
                                                                   : DecimalMark::dmPoint;
}

std::optional<DecimalMark> ParseDecimalMarkText(const QString& text) {
    const QString value = text.trimmed();
    // Blanks around the text are ignored, so " AUTO " also means no forced mark.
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

std::vector<DecimalMark> DecimalMarkVotes::resolve(const DecimalMarkRule& rule,
                                                   const QStringList& names,
                                                   std::vector<DecimalMarkNote>* notes) const {
    std::vector<DecimalMark> marks;
    marks.reserve(fCounts.size());
    for (size_t i = 0; i < fCounts.size(); ++i) {
        const Counts& counts = fCounts[i];
        // A forced mark overrides the counts; without one, a column that showed both kinds or
        // neither keeps the fallback.
        DecimalMark mark = rule.fallback;
        if (rule.forced)
            mark = *rule.forced;
        else if (counts.comma > 0 && counts.point == 0)
            mark = DecimalMark::dmComma;
        else if (counts.point > 0 && counts.comma == 0)
            mark = DecimalMark::dmPoint;
        marks.push_back(mark);
        // The values counted for the mark not chosen stay text: with 5 comma and 2 point values
        // and a forced point, 5 are kept as text.
        const qint64 keptAsText = mark == DecimalMark::dmComma ? counts.point : counts.comma;
        if (notes && keptAsText > 0)
            notes->push_back({names.value(qsizetype(i)), mark, keptAsText, bool(rule.forced)});
    }
    return marks;
}

} // namespace tabulix
