#include "engine/ConversionSettings.h"

#include "engine/CsvSplit.h"
#include "platform/Blanks.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace tabulix {

namespace {

const QString kFichero = QStringLiteral("Fichero");
const QString kRuta = QStringLiteral("Ruta");
const QString kSeparador = QStringLiteral("Separador");
const QString kSeparadorDecimal = QStringLiteral("SeparadorDecimal");
const QString kFechas = QStringLiteral("Fechas");
const QString kColumnas = QStringLiteral("Columnas");
const QString kSumatorios = QStringLiteral("Sumatorios");

// Longer stored values are cut on reading, which would change a sum's columns.
constexpr qsizetype kMaxStoredLength = 2047;

bool NeedsQuoting(const QString& name) {
    // Blanks around a name would be dropped with those around the stored value, and
    // a lone empty name would read back as no name at all.
    return name.isEmpty() || name.contains(u',') || name.contains(u'"') || name.front().isSpace() ||
           name.back().isSpace();
}

// Whether a sum of this name is among names, without letter case as Config.ini tells
// its keys apart.
bool HasSumNamed(const QStringList& names, const QString& name) {
    const QString lookup = platform::TIniFile::ComparableName(name);
    for (const QString& stored : names)
        if (platform::TIniFile::ComparableName(stored) == lookup)
            return true;
    return false;
}

} // namespace

bool IniTextToBool(const QString& text, bool def) {
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber && std::isfinite(number))
        return number != 0;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

QString JoinSumColumns(const QStringList& columns) {
    QStringList parts;
    parts.reserve(columns.size());
    for (const QString& name : columns) {
        if (NeedsQuoting(name)) {
            QString quoted = name;
            quoted.replace(u'"', QStringLiteral("\"\""));
            parts.append(u'"' + quoted + u'"');
        } else {
            parts.append(name);
        }
    }
    return parts.join(u',');
}

QStringList SplitSumColumns(const QString& stored) {
    if (stored.isEmpty())
        return {};
    // Lists are always written with ",", whatever separator the CSV file uses. Names
    // are quoted as in a CSV line; blanks outside the quotes are no part of a name,
    // so a hand-written "Copias, Total" names Total.
    QStringList names;
    const qsizetype size = stored.size();
    qsizetype at = 0;
    for (;;) {
        while (at < size && platform::IsBlank(stored[at].unicode()))
            ++at;
        QString name;
        if (at < size && stored[at] == u'"') {
            ++at;
            for (;;) {
                const qsizetype mark = stored.indexOf(u'"', at);
                if (mark < 0) { // unclosed: the rest of the list
                    name += QStringView(stored).mid(at);
                    at = size;
                    break;
                }
                name += QStringView(stored).mid(at, mark - at);
                at = mark + 1;
                if (at < size && stored[at] == u'"') {
                    name += u'"';
                    ++at;
                    continue;
                }
                break;
            }
        }
        // Plain text up to the next comma (also text after a closing mark).
        qsizetype comma = stored.indexOf(u',', at);
        if (comma < 0)
            comma = size;
        name += platform::TrimBlanks(QStringView(stored).mid(at, comma - at));
        names.append(name);
        if (comma >= size)
            break;
        at = comma + 1;
    }
    return names;
}

QString ConversionSettings::ReadPath() const {
    return fConfig.ReadString(kFichero, kRuta, {});
}

QString ConversionSettings::ReadSeparator() const {
    return fConfig.ReadString(kFichero, kSeparador, QStringLiteral(","));
}

QString ConversionSettings::ReadCsvPath() const {
    return FromConfigFolder(ReadPath().trimmed());
}

QString ConversionSettings::FromConfigFolder(const QString& path) const {
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QFileInfo(fConfig.fileName()).absoluteDir().filePath(path));
}

template <class Parse>
auto ConversionSettings::ReadFicheroChoice(const QString& key, Parse parse) const {
    const QString text = fConfig.ReadString(kFichero, key, QStringLiteral("auto"));
    try {
        return parse(text);
    } catch (const Error& error) {
        throw Error(QStringLiteral("%1 (clave %2 de la sección [%3] de «%4»)")
                        .arg(error.message(), key, kFichero, fConfig.fileName()));
    }
}

DecimalMarkRule ConversionSettings::ReadDecimalMarkRule() const {
    return ReadFicheroChoice(kSeparadorDecimal, [](const QString& text) {
        return DecimalMarkRule{ParseDecimalMarkText(text), SystemDecimalMark()};
    });
}

DateRule ConversionSettings::ReadDateRule() const {
    return ReadFicheroChoice(kFechas, [](const QString& text) {
        return DateRule{ParseDatesAsText(text), SystemDateOrder()};
    });
}

void ConversionSettings::WritePath(const QString& path) {
    fConfig.WriteString(kFichero, kRuta, path);
}

void ConversionSettings::WriteSeparator(const QString& separator) {
    fConfig.WriteString(kFichero, kSeparador, separator);
}

QList<bool> ConversionSettings::ReadTicks(const QStringList& columns) const {
    QHash<QString, QString> stored;
    for (const platform::TIniFile::Entry& entry : fConfig.ReadSectionValues(kColumnas))
        stored.insert(platform::TIniFile::ComparableName(entry.first), entry.second);
    QList<bool> ticks;
    ticks.reserve(columns.size());
    for (const QString& column : columns) {
        const auto found = stored.constFind(platform::TIniFile::ComparableName(column));
        ticks.append(found != stored.cend() && IniTextToBool(*found, false));
    }
    return ticks;
}

void ConversionSettings::WriteTicks(const QStringList& columns, const QList<bool>& ticks) {
    QList<platform::TIniFile::Entry> entries;
    entries.reserve(columns.size());
    QHash<QString, qsizetype> entryOfKey;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A name that cannot be a key has no tick to remember; the other ticks are
        // still saved.
        if (!platform::TIniFile::IsStorableKey(columns[i]))
            continue;
        const QString tick = ticks.value(i) ? QStringLiteral("True") : QStringLiteral("False");
        // Names that differ only in letter case share one key, spelt as the first of
        // them and holding the tick of the last, as writing them one by one would leave.
        const QString lookup = platform::TIniFile::ComparableName(columns[i]);
        const auto found = entryOfKey.constFind(lookup);
        if (found != entryOfKey.cend()) {
            entries[*found].second = tick;
            continue;
        }
        entryOfKey.insert(lookup, entries.size());
        entries.append({columns[i], tick});
    }
    // Only the columns of the file loaded now are remembered: no file, no section.
    if (entries.isEmpty())
        fConfig.EraseSection(kColumnas);
    else
        fConfig.ReplaceSection(kColumnas, entries);
}

QStringList ConversionSettings::ReadSumNames() const {
    return fConfig.ReadSection(kSumatorios);
}

QStringList ConversionSettings::ReadSumColumns(const QString& sumName) const {
    return SplitSumColumns(fConfig.ReadString(kSumatorios, sumName, {}));
}

std::vector<SumDefinition> ConversionSettings::ReadSums() const {
    std::vector<SumDefinition> sums;
    for (const platform::TIniFile::Entry& entry : fConfig.ReadSectionValues(kSumatorios))
        sums.push_back({entry.first, SplitSumColumns(entry.second)});
    return sums;
}

bool ConversionSettings::AddSum(const QString& sumName) {
    // Sum names are unique without letter case: adding one that exists must not
    // empty its stored columns.
    if (HasSumNamed(ReadSumNames(), sumName))
        return false;
    fConfig.WriteString(kSumatorios, sumName, {});
    return true;
}

void ConversionSettings::WriteSumColumns(const QString& sumName, const QStringList& columns) {
    const QString stored = JoinSumColumns(columns);
    if (stored.size() > kMaxStoredLength) {
        throw Error(QStringLiteral("El sumatorio «%1» tiene demasiadas columnas: sus nombres "
                                   "ocupan %2 caracteres y solo se pueden guardar %3.")
                        .arg(sumName)
                        .arg(stored.size())
                        .arg(kMaxStoredLength));
    }
    fConfig.WriteString(kSumatorios, sumName, stored);
}

void ConversionSettings::RemoveSum(const QString& sumName) noexcept {
    fConfig.DeleteKey(kSumatorios, sumName);
}

} // namespace tabulix
