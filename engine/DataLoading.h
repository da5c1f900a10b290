#pragma once

#include "engine/DataTable.h"
#include "engine/DataWarnings.h"
#include "engine/DateValues.h"
#include "engine/DecimalMarks.h"
#include "engine/EvidenceShare.h"

#include <QList>
#include <QString>
#include <functional>

namespace tabulix {

// Loads the data records of a CSV file into an open table whose fields are the
// ticked columns in header order (ticks past the table's fields load nothing, and
// fields past the ticked columns stay empty), then gives each field its decimal mark
// as marks says, from the file's evidence (DecimalMarkVotes::resolve; the user's
// locale decides where nothing in the file does) and, for a date column, its date
// shape as dates says. Returns what the user should be told: columns whose values mix
// both marks or whose mark or date order only the locale chose, lines longer than the
// header, a separator that looks wrong. A missing file leaves the table empty. Throws
// tabulix::Error when the file cannot be read; the rows read so far stay.
//
// The evidence is counted on both of the load's threads, shared out as they go
// (EvidenceShare); sharing says how at first.
DataWarnings LoadData(DataTable& table, const QString& path, char32_t separator,
                      const QList<bool>& ticks, const std::function<void(double)>& progress = {},
                      const DecimalMarkRule& marks = {std::nullopt, SystemDecimalMark()},
                      const DateRule& dates = {false, SystemDateOrder()},
                      const EvidenceSharing& sharing = {});

// The rows shown while a large file loads: loads at most rowLimit data records into
// an open table as LoadData would, their marks and dates chosen from those rows alone
// (nothing is told). Returns true when the file has more records than these; false
// when they are the whole file (or there is no file), which LoadData then loads and
// tells of. Throws tabulix::Error when the file cannot be read.
bool LoadFirstRows(DataTable& table, const QString& path, char32_t separator,
                   const QList<bool>& ticks, qint64 rowLimit,
                   const DecimalMarkRule& marks = {std::nullopt, SystemDecimalMark()},
                   const DateRule& dates = {false, SystemDateOrder()});

} // namespace tabulix
