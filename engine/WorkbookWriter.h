#pragma once

#include "engine/DataWarnings.h"
#include "engine/SheetLimits.h"
#include "engine/WorkbookSource.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace tabulix {

struct WorkbookReport {
    qint64 dataRows = 0;
    // Cells whose text passed Excel's 32,767 characters and was cut to fit.
    qint64 cutCells = 0;
    // What the user should be told: the cut cells again, and the sums with column
    // names that name no sheet column or with no column at all.
    DataWarnings warnings;
};

// Writes the .xlsx workbook at outputPath: in row 1 the source's captions (data
// header colours) followed by the sum names (sum header colours); below, one row per
// source row, each value of a date column as its date (DateSerial, in the column's
// date format) and any other value typed as ClassifyCellValue says with its column's
// decimal mark, and one formula per sum (=B2+D2) with its result stored; columns
// fitted to their longest text; the header row frozen. The report warns of sums that add a date
// column. progress is called now and then with the source's progress (0 to 1); it may throw to
// cancel. Throws tabulix::Error with a Spanish message on any failure (more columns or rows than a
// sheet holds, a folder that cannot be written...); an exception from the source or progress passes
// through. On any failure nothing is left behind and a file already at outputPath stays as it was:
// the workbook is written under a temporary name and put in place only when complete.
WorkbookReport WriteWorkbook(const QString& outputPath, WorkbookRowSource& source,
                             const std::vector<SumColumn>& sums,
                             const std::function<void(double)>& progress = {});

} // namespace tabulix
