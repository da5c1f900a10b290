/*
 * Checks what the file box names, gives the header's columns unique names and suggests a separator
 * that would split the file better. ReadCsvHeader reads only the first record through CsvRecords
 * and passes its captions to UniqueColumnNames. FindLikelySeparator compares the chosen
 * separator's header width with each candidate's steady width over the header and its first
 * non-blank rows. ReadColumnList pairs those captions with the ticks ConversionSettings remembers
 * under the same names.
 */
#include "engine/CsvColumns.h"

#include "engine/CsvRecords.h"
#include "engine/DataTable.h"
#include "platform/FileChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <vector>

namespace tabulix {

bool FileNotFound(const QString& fileBoxText) {
    // QFileInfo::isFile is false for a folder as well as for a missing path, so both count as not
    // found.
    return fileBoxText.isEmpty() || !QFileInfo(fileBoxText).isFile();
}

QString CsvFileName(const QString& fileBoxText) {
    return fileBoxText.trimmed();
}

QString NotACsvFileMessage(const QString& path) {
    // Folders get their own message from CsvFileProblem, which tests isDir before calling this.
    if (QFileInfo(path).isDir())
        return {};
    const QString kind = platform::NonRegularPathText(path);
    if (kind.isEmpty())
        return {};
    return QStringLiteral("«%1» no es un fichero normal (%2): el fichero CSV tiene que ser un "
                          "fichero de texto guardado en el disco.")
        .arg(QDir::toNativeSeparators(path), kind);
}

namespace {

// Two names clash when the sheet's field names, by which sums find their columns, do.
QString ClashKey(const QString& name) {
    return ToFieldName(name).toCaseFolded();
}

} // namespace

QStringList UniqueColumnNames(const QStringList& header) {
    QStringList names = header;
    QSet<QString> taken;
    std::vector<bool> kept(size_t(names.size()), false);
    // The first holder of each name keeps it, before any other column picks a new one.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (IsBlankCaption(names[i]))
            continue;
        // Keys are case-folded field names, so "Total" and "total" clash although their texts
        // differ.
        const QString key = ClashKey(names[i]);
        if (!taken.contains(key)) {
            taken.insert(key);
            kept[size_t(i)] = true;
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (kept[size_t(i)])
            continue;
        // Example: header "A", "a", "" keeps "A", renames "a" to "a (2)" and the third to "Columna
        // 3"; if "Columna 3" were already taken it would become "Columna 3 (2)". Each new name is
        // added to taken so later columns avoid it too.
        const QString base =
            IsBlankCaption(names[i]) ? QStringLiteral("Columna %1").arg(i + 1) : names[i];
        QString name = base;
        for (int repeat = 2; taken.contains(ClashKey(name)); ++repeat)
            name = QStringLiteral("%1 (%2)").arg(base).arg(repeat);
        taken.insert(ClashKey(name));
        names[i] = name;
    }
    return names;
}

QString CsvFileProblem(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // Order matters: a folder, then a device or pipe, then a missing path, so each gets its own
    // message.
    if (QFileInfo(path).isDir())
        return QStringLiteral("«%1» es una carpeta, no un fichero CSV.").arg(shown);
    if (const QString message = NotACsvFileMessage(path); !message.isEmpty())
        return message;
    if (FileNotFound(path))
        return QStringLiteral("No existe el fichero CSV «%1».").arg(shown);
    return {};
}

QString SingleDroppedFile(const QList<QUrl>& urls) {
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

QStringList ReadCsvHeader(const QString& path, char32_t separator) {
    CsvRecords records(path, separator);
    QStringList captions;
    // Only the header record is read; an empty file yields no captions and so no columns.
    if (records.next())
        for (const std::string_view field : records.fields())
            captions.append(FieldText(field));
    return UniqueColumnNames(captions);
}

namespace {

// Data rows looked at besides the header: enough to tell a pattern from chance.
constexpr int kRowsForSeparator = 10;
constexpr char32_t kLikelySeparators[] = {U';', U'\t', U'|', U','};

// Whether the header and the first rows all split into the same number (two or
// more) of fields with this separator; that number, or 0.
int SteadyFieldCount(const QString& path, char32_t separator) {
    CsvRecords records(path, separator);
    if (!records.next())
        return 0;
    const size_t columns = records.fields().size();
    if (columns < 2)
        return 0;
    int rows = 0;
    // Lines of only blanks and tabs are skipped and do not count toward the ten rows.
    while (rows < kRowsForSeparator && records.next()) {
        if (records.text().find_first_not_of(" \t") == std::string_view::npos)
            continue;
        // One row of another width rules this candidate out entirely.
        if (records.fields().size() != columns)
            return 0;
        ++rows;
    }
    return int(columns);
}

} // namespace

std::optional<SeparatorHint> FindLikelySeparator(const QString& path, char32_t separator) {
    int chosenColumns = 0;
    {
        CsvRecords records(path, separator);
        if (!records.next())
            return std::nullopt;
        // Only the header is measured for the chosen separator, with no check of its rows.
        chosenColumns = int(records.fields().size());
    }
    std::optional<SeparatorHint> best;
    for (const char32_t candidate : kLikelySeparators) {
        if (candidate == separator)
            continue;
        const int columns = SteadyFieldCount(path, candidate);
        // Example: header "a;b;c" read with "," has 1 field; if ";" gives a steady 3 the hint is
        // {",", 1, ";", 3}. Ties keep the earlier candidate, since the test is strictly greater.
        if (columns > chosenColumns && (!best || columns > best->columns))
            best = SeparatorHint{separator, chosenColumns, candidate, columns};
    }
    return best;
}

bool ColumnList::anyTicked() const {
    return ticks.contains(true);
}

QStringList ColumnList::tickedCaptions() const {
    QStringList ticked;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (ticks.value(i))
            ticked.append(captions[i]);
    return ticked;
}

ColumnList ReadColumnList(const QString& path, char32_t separator,
                          const ConversionSettings& settings) {
    ColumnList columns;
    columns.captions = ReadCsvHeader(path, separator);
    columns.ticks = settings.ReadTicks(columns.captions);
    return columns;
}

} // namespace tabulix
