#pragma once

#include "engine/ConversionSettings.h"
#include "engine/DataTable.h"
#include "engine/WorkbookWriter.h"

#include <QString>
#include <functional>
#include <vector>

namespace tabulix {

// The workbook of the loaded table as it is shown: the rows in order (table row
// numbers), the visible fields in their visual order (sheet columns), and the sums
// (as read from Config.ini before the job starts) resolved against those sheet
// columns. Throws tabulix::Error as WriteWorkbook does, and for a row or field number
// outside the table; nothing is left behind then.
WorkbookReport WriteTableWorkbook(const QString& outputPath, const DataTable& table,
                                  std::vector<qint64> rowOrder, std::vector<int> columns,
                                  const std::vector<SumDefinition>& sums,
                                  const std::function<void(double)>& progress = {});

// Where a generated workbook is saved: folder + "<CSV name>.xlsx" (the CSV file's
// name without its extension). An earlier file of that name is replaced, unless it
// cannot be: it is open in an office program (a lock file beside it: LibreOffice's
// ".~lock.<name>#", Microsoft Office's "~$<name>"), or it is no writable file; then
// "<CSV name> (2).xlsx", "(3)", and so on. A folder that cannot be written gets the
// plain name, so that writing there reports why.
QString GeneratedWorkbookPath(const QString& folder, const QString& csvPath);

} // namespace tabulix
