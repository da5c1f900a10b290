#pragma once

#include "engine/ConversionSettings.h"
#include "engine/DataWarnings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tabulix {

// True when the file named by the file box's text (taken unchanged) does not
// exist; a folder does not count as a file.
bool FileNotFound(const QString& fileBoxText);
// The path used for opening: the file box's text without blanks around it.
QString CsvFileName(const QString& fileBoxText);
// The Spanish message for a path that names something other than a regular file
// or a folder (a device, a named pipe, a socket), which is never read as a CSV
// file; empty otherwise.
QString NotACsvFileMessage(const QString& path);
// Why path cannot be read as a CSV file (a folder, a device or a pipe, nothing
// there), in Spanish; empty when it names a file to read.
QString CsvFileProblem(const QString& path);
// The one local file (not a folder) that a drop holds; empty when it holds several
// things, a folder or anything other than a local file.
QString SingleDroppedFile(const QList<QUrl>& urls);

// Names that make every column of a header importable: a blank name becomes
// "Columna N" (N its position, from 1), and a name whose field name repeats an
// earlier one's gets " (2)", " (3)"... in file order. Names that were unique stay
// exactly as they are, so the choices stored under them keep applying.
QStringList UniqueColumnNames(const QStringList& header);

// The column names of a CSV file: its first line split with the separator, made
// unique by UniqueColumnNames. An empty file has no columns. Throws tabulix::Error
// when the file cannot be read.
QStringList ReadCsvHeader(const QString& path, char32_t separator);

// When ";", TAB, "|" or "," splits the header and its first rows into one same
// number of columns, more than this separator gives the header: that separator (the
// one giving the most columns, the first of them in that order on a tie).
// Throws tabulix::Error when the file cannot be read.
std::optional<SeparatorHint> FindLikelySeparator(const QString& path, char32_t separator);

// The header's columns with their ticks, item i and tick i naming the same column.
struct ColumnList {
    QStringList captions;
    QList<bool> ticks;

    bool anyTicked() const;
    QStringList tickedCaptions() const;
};

// The columns of a CSV file with the ticks remembered in Config.ini.
ColumnList ReadColumnList(const QString& path, char32_t separator,
                          const ConversionSettings& settings);

} // namespace tabulix
