/*
 * Words a load's warnings as Spanish paragraphs for the user and merges warnings gathered in
 * successive parts. DescribeWarnings always emits them in one order: separator hint, long lines,
 * decimal-mark notes, date orders, sums, date sums and cut cells, one paragraph per line. The
 * audience picks the remedy offered: command-line options for the converter, otherwise a choice in
 * the window or a Config.ini setting. add appends later notes and counts, keeping the first long
 * line from the earliest part that had one.
 */
#include "engine/DataWarnings.h"

#include "engine/DateWarnings.h"

#include "platform/SpanishText.h"

#include <charconv>

namespace tabulix {

using platform::Counted;
using platform::GroupedNumber;

namespace {

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

QString MarkText(DecimalMark mark) {
    return mark == DecimalMark::dmComma ? QStringLiteral("«,»") : QStringLiteral("«.»");
}

// A tab is named, since quoting it would show nothing visible.
QString SeparatorText(char32_t separator) {
    if (separator == U'\t')
        return QStringLiteral("TAB");
    return Quoted(QString::fromUcs4(&separator, 1));
}

// The converter's option spelled as a shell argument, with the tab named as the command line
// expects it.
QString SeparatorOption(char32_t separator) {
    if (separator == U'\t')
        return QStringLiteral("-s TAB");
    return QStringLiteral("-s '%1'").arg(QString::fromUcs4(&separator, 1));
}

// Only two marks exist, so every mark other than the comma maps to the comma.
DecimalMark OtherMark(DecimalMark mark) {
    return mark == DecimalMark::dmComma ? DecimalMark::dmPoint : DecimalMark::dmComma;
}

// A number as a Spanish text reads it: the comma as the decimal mark, no grouping
// (1.925 would read as a thousands group): 23110, 23,11, 1,925.
QString SpanishNumber(double value) {
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    // to_chars fixed format gives the shortest text that reads back the same value, so 23.11 gives
    // "23.11" and then "23,11"; the buffer has no terminator, hence the explicit length.
    QString text = QString::fromLatin1(digits, result.ptr - digits);
    return text.replace(u'.', u',');
}

QString KeptAsTextText(const DecimalMarkNote& note) {
    // The values kept as text are those written with the other mark. For example, with the comma
    // used and keptAsText 3, the text speaks of 3 values with «.» as their decimal mark.
    const QString values =
        note.keptAsText == 1
            ? QStringLiteral("1 valor que solo es un número con %1 como "
                             "separador decimal se queda")
                  .arg(MarkText(OtherMark(note.used)))
            : QStringLiteral("%1 valores que solo son números con %2 como "
                             "separador decimal se quedan")
                  .arg(GroupedNumber(note.keptAsText), MarkText(OtherMark(note.used)));
    // forced: the user chose the mark, so the note names that choice; otherwise the column mixed
    // both marks and the locale decided.
    if (note.forced)
        return QStringLiteral("Columna %1: con el separador decimal elegido, %2, %3 como texto.")
            .arg(Quoted(note.column), MarkText(note.used), values);
    return QStringLiteral("Columna %1: mezcla números con coma decimal y con punto decimal; se "
                          "ha tomado %2 (el de la configuración regional) y %3 como texto.")
        .arg(Quoted(note.column), MarkText(note.used), values);
}

QString DecimalMarkOption(DecimalMark mark, WarningAudience audience) {
    // The enumerator's underlying value is written out as the mark character itself.
    const char text = static_cast<char>(mark);
    if (audience == WarningAudience::waConverter)
        return QStringLiteral("conviértalo con --decimal '%1'").arg(QLatin1Char(text));
    return QStringLiteral("escriba SeparadorDecimal=%1 en la sección [Fichero] de Config.ini")
        .arg(QLatin1Char(text));
}

QString FallbackText(const DecimalMarkNote& note, WarningAudience audience) {
    // The sample is trimmed once, so the text quoted to the user and the text parsed are the same;
    // the QByteArray holds the bytes the view points to.
    const QByteArray sample = note.sample.trimmed().toUtf8();
    const std::string_view value(sample.constData(), size_t(sample.size()));
    // The same sample is read with both marks, so the user sees what it became and what it would
    // have been.
    const double read = ClassifyCellValue(value, note.used).number;
    const double other = ClassifyCellValue(value, OtherMark(note.used)).number;
    return QStringLiteral("Columna %1: nada en el fichero dice si su separador decimal es «,» o "
                          "«.», y se ha tomado %2, el de la configuración regional: %3 se lee "
                          "como %4, no como %5. Si el separador decimal del fichero es %6, %7.")
        .arg(Quoted(note.column), MarkText(note.used), Quoted(note.sample.trimmed()),
             SpanishNumber(read), SpanishNumber(other), MarkText(OtherMark(note.used)),
             DecimalMarkOption(OtherMark(note.used), audience));
}

QString DecimalMarkText(const DecimalMarkNote& note, WarningAudience audience) {
    // Every kind other than nkFallback is worded as values kept as text.
    if (note.kind == DecimalMarkNote::Kind::nkFallback)
        return FallbackText(note, audience);
    return KeptAsTextText(note);
}

QString LongLinesText(const DataWarnings& warnings) {
    const QString header =
        Counted(warnings.headerFields, QStringLiteral("campo"), QStringLiteral("campos"));
    // firstLongLine and headerFields were taken from the earliest warnings that had long lines
    // (see add).
    if (warnings.longLines == 1)
        return QStringLiteral("La línea %1 tiene más campos que la cabecera (%2): los campos de "
                              "más no se han importado.")
            .arg(GroupedNumber(warnings.firstLongLine), header);
    return QStringLiteral("%1 líneas tienen más campos que la cabecera (%2), la primera la línea "
                          "%3: los campos de más no se han importado.")
        .arg(GroupedNumber(warnings.longLines), header, GroupedNumber(warnings.firstLongLine));
}

QString SeparatorHintText(const SeparatorHint& hint, WarningAudience audience) {
    const QString wayOut =
        audience == WarningAudience::waConverter
            ? QStringLiteral("conviértalo con %1").arg(SeparatorOption(hint.likely))
            : QStringLiteral("elija %1 como separador").arg(SeparatorText(hint.likely));
    // The singular avoids "1 columnas" when the chosen separator splits nothing.
    const QString chosenColumns =
        hint.chosenColumns == 1
            ? QStringLiteral("una sola columna")
            : QStringLiteral("%1 columnas").arg(GroupedNumber(hint.chosenColumns));
    return QStringLiteral("Con el separador %1 la cabecera da %2, pero con %3 ella y las "
                          "primeras filas dan %4 columnas. Si ese es el separador del fichero, "
                          "%5.")
        .arg(SeparatorText(hint.chosen), chosenColumns, SeparatorText(hint.likely),
             GroupedNumber(hint.columns), wayOut);
}

QString SumText(const SumNote& note) {
    QStringList unknown;
    for (const QString& column : note.unknownColumns)
        unknown.append(Quoted(column));
    const QString names =
        unknown.size() == 1
            ? QStringLiteral("nombra la columna %1, que no se ha importado").arg(unknown.front())
            : QStringLiteral("nombra las columnas %1, que no se han importado")
                  .arg(unknown.join(QStringLiteral(", ")));
    // Three cases. Either the sum named no column at all, or every column it named was left out,
    // and in both its column stays empty. Otherwise some columns remain and the total just leaves
    // out the unknown ones.
    if (note.noTerm && unknown.isEmpty())
        return QStringLiteral("El sumatorio %1 no tiene ninguna columna que sumar: su columna "
                              "queda vacía.")
            .arg(Quoted(note.sum));
    if (note.noTerm)
        return QStringLiteral("El sumatorio %1 %2: no le queda ninguna columna que sumar y su "
                              "columna queda vacía.")
            .arg(Quoted(note.sum), names);
    // The pronoun follows the count: "la" for one column and "las" for several.
    return QStringLiteral("El sumatorio %1 %2: su total no %3 incluye.")
        .arg(Quoted(note.sum), names,
             unknown.size() == 1 ? QStringLiteral("la") : QStringLiteral("las"));
}

QString CutCellsText(qint64 cutCells) {
    if (cutCells == 1)
        return QStringLiteral("1 celda pasaba de 32.767 caracteres, lo máximo que admite una "
                              "celda de Excel, y se ha recortado.");
    return QStringLiteral("%1 celdas pasaban de 32.767 caracteres, lo máximo que admite una "
                          "celda de Excel, y se han recortado.")
        .arg(GroupedNumber(cutCells));
}

} // namespace

// firstLongLine and headerFields are not checked, since they only mean something when longLines is
// above zero.
bool DataWarnings::empty() const {
    return decimalMarks.empty() && longLines == 0 && !separator && sums.empty() && cutCells == 0 &&
           dateOrders.empty() && dateSums.empty();
}

void DataWarnings::add(const DataWarnings& later) {
    decimalMarks.insert(decimalMarks.end(), later.decimalMarks.begin(), later.decimalMarks.end());
    // The line number and header count are set only by the first part that has long lines, so when
    // parts are added in file order the reported line is the earliest.
    if (later.longLines > 0) {
        if (longLines == 0) {
            firstLongLine = later.firstLongLine;
            headerFields = later.headerFields;
        }
        longLines += later.longLines;
    }
    // A later separator hint replaces an earlier one, and a part without one keeps what is there.
    if (later.separator)
        separator = later.separator;
    sums.insert(sums.end(), later.sums.begin(), later.sums.end());
    cutCells += later.cutCells;
    dateOrders.insert(dateOrders.end(), later.dateOrders.begin(), later.dateOrders.end());
    dateSums.insert(dateSums.end(), later.dateSums.begin(), later.dateSums.end());
}

QString DescribeWarnings(const DataWarnings& warnings, WarningAudience audience) {
    // An empty set of warnings gives an empty string, since no paragraph is added.
    QStringList paragraphs;
    if (warnings.separator)
        paragraphs.append(SeparatorHintText(*warnings.separator, audience));
    if (warnings.longLines > 0)
        paragraphs.append(LongLinesText(warnings));
    for (const DecimalMarkNote& note : warnings.decimalMarks)
        paragraphs.append(DecimalMarkText(note, audience));
    for (const DateOrderNote& note : warnings.dateOrders)
        paragraphs.append(DateOrderText(note, audience));
    for (const SumNote& note : warnings.sums)
        paragraphs.append(SumText(note));
    for (const DateSumNote& note : warnings.dateSums)
        paragraphs.append(DateSumText(note));
    if (warnings.cutCells > 0)
        paragraphs.append(CutCellsText(warnings.cutCells));
    return paragraphs.join(u'\n');
}

} // namespace tabulix
