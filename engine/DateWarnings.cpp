/*
 * Finds the sums that add date columns and writes the Spanish texts of the two date warnings.
 * DateSumNotes turns the sheet's sums and the resolved date columns into notes. DateOrderText and
 * DateSumText each format one note, putting names in «» through Quoted and, for an order note,
 * spelling its month with MonthName.
 */
#include "engine/DateWarnings.h"

#include <QStringList>
#include <algorithm>

namespace tabulix {

namespace {

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

QString MonthName(int month) {
    static const QStringList kMonths{
        QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
        QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
        QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
        QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    // QStringList::value gives an empty string outside 1..12; month 3 reads index 2, "marzo".
    return kMonths.value(month - 1);
}

} // namespace

std::vector<DateSumNote> DateSumNotes(const std::vector<SumColumn>& sums,
                                      const QStringList& captions, const DateColumns& dates) {
    std::vector<DateSumNote> notes;
    for (const SumColumn& sum : sums) {
        // The date terms already told for this sum, so a sum that lists one column twice gets a
        // single note.
        std::vector<int> named;
        for (const int term : sum.terms) {
            // A negative term or one past the end of dates counts as no date column rather than
            // indexing out of range.
            const bool isDate = term >= 0 && size_t(term) < dates.size() && dates[size_t(term)];
            if (isDate && std::find(named.begin(), named.end(), term) == named.end()) {
                named.push_back(term);
                notes.push_back({sum.name, captions.value(term)});
            }
        }
    }
    return notes;
}

QString DateOrderText(const DateOrderNote& note, WarningAudience audience) {
    const bool dayFirst = note.order == DateOrder::doDayFirst;
    // The converter's user is pointed to its option, the window's user to the setting in
    // Config.ini.
    const QString wayOut = audience == WarningAudience::waConverter
                               ? QStringLiteral("--dates text")
                               : QStringLiteral("Fechas=texto en la sección [Fichero] de "
                                                "Config.ini");
    // The three-string arg fills %1 to %3; each later arg fills the lowest placeholder left, so
    // day, month name, year and way out take %4 to %7. A day-first note for "03/04/2024" reads "se
    // lee como 3 de abril de 2024".
    return QStringLiteral("Columna %1: sus fechas se pueden leer con el día delante y con el mes "
                          "delante; se han leído con %2 delante, como en la configuración "
                          "regional: %3 se lee como %4 de %5 de %6. Si no es así, cambie la "
                          "configuración regional, o deje las fechas como texto con %7.")
        .arg(Quoted(note.column), dayFirst ? QStringLiteral("el día") : QStringLiteral("el mes"),
             Quoted(note.value))
        .arg(note.day)
        .arg(MonthName(note.month))
        .arg(note.year)
        .arg(wayOut);
}

QString DateSumText(const DateSumNote& note) {
    return QStringLiteral("El sumatorio %1 suma la columna %2, que es de fechas: cada fecha "
                          "cuenta como su número de días desde el 30/12/1899, y su total no es "
                          "una fecha ni un importe.")
        .arg(Quoted(note.sum), Quoted(note.column));
}

} // namespace tabulix
