#pragma once

#include "engine/DateValues.h"
#include "engine/DecimalMarks.h"
#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace tabulix {

// One stored sum: its name and the names of the columns it adds up, in stored order.
struct SumDefinition {
    QString name;
    QStringList columns;
};

// The conversion choices remembered in Config.ini, in its sections "Fichero"
// (keys "Ruta", "Separador", "SeparadorDecimal", "Fechas"), "Columnas" (one key per column name,
// "True" or "False") and "Sumatorios" (one key per sum, its column names joined with ",").
class ConversionSettings {
public:
    explicit ConversionSettings(platform::TIniFile& config) : fConfig(config) {}
    const QString& fileName() const { return fConfig.fileName(); }

    QString ReadPath() const;      // default empty
    QString ReadSeparator() const; // default ","
    // The CSV file to open: "Ruta" without blanks around it, a relative path taken
    // from Config.ini's folder (not from the current folder, which may be anything).
    QString ReadCsvPath() const;
    // A path as the file box or "Ruta" holds it, taken from Config.ini's folder when
    // it is relative; an absolute or empty one comes back unchanged (blanks kept).
    QString FromConfigFolder(const QString& path) const;
    // "SeparadorDecimal": "auto" (the default) finds each column's mark, falling
    // back to the user's locale; "," or "." forces one for every column. Throws
    // tabulix::Error naming the key for any other value.
    DecimalMarkRule ReadDecimalMarkRule() const;
    // "Fechas": "auto" (the default) reads dates as dates, in the user's locale's
    // order where the values fit both; "texto" keeps them as text. Throws
    // tabulix::Error naming the key for any other value.
    DateRule ReadDateRule() const;
    void WritePath(const QString& path);
    void WriteSeparator(const QString& separator);

    // The remembered tick of each column, read with one file access.
    QList<bool> ReadTicks(const QStringList& columns) const;
    // Rewrites the section "Columnas" with one "True"/"False" key per column, so the
    // ticks of other files are forgotten. A name that cannot be a key (see
    // TIniFile::IsStorableKey) is left out; its tick reads back unticked.
    void WriteTicks(const QStringList& columns, const QList<bool>& ticks);

    // Sum names in file order, and one sum's column names.
    QStringList ReadSumNames() const;
    QStringList ReadSumColumns(const QString& sumName) const;
    // Every sum with its column names, file order: what a workbook job takes.
    std::vector<SumDefinition> ReadSums() const;
    // A new sum has an empty value. False, and nothing changes, when a sum of that
    // name exists in any letter case (its stored columns are kept).
    bool AddSum(const QString& sumName);
    void WriteSumColumns(const QString& sumName, const QStringList& columns);
    void RemoveSum(const QString& sumName) noexcept;

private:
    // A word of section "Fichero", "auto" when missing, read by parse; an error names the key.
    template <class Parse> auto ReadFicheroChoice(const QString& key, Parse parse) const;

    platform::TIniFile& fConfig;
};

// A stored tick as a truth value: a number counts as true when it is not zero, the
// words True and False count in any letter case, anything else gives def.
bool IniTextToBool(const QString& text, bool def);

// A sum's column list as stored: names joined with ","; a name holding "," or a
// double quote, or blanks at either end, is CSV-quoted so that it reads back whole.
// Reading splits with "," and drops the blanks around names outside quotes.
QString JoinSumColumns(const QStringList& columns);
QStringList SplitSumColumns(const QString& stored);

} // namespace tabulix
