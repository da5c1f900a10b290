/*
 * Refuses a sheet wider than kMaxSheetColumns with a message that gives both numbers; a count at
 * or under the limit passes silently.
 */
#include "conversion/SheetLimits.h"

#include "conversion/WorkbookWriter.h"
#include "platform/Error.h"

namespace tabulix {

void CheckSheetColumnCount(qint64 columns) {
    if (columns > kMaxSheetColumns)
        throw Error(QStringLiteral("El libro tendría %1 columnas y una hoja de Excel admite como "
                                   "máximo %2. Desmarque columnas o quite sumatorios.")
                        .arg(columns)
                        .arg(kMaxSheetColumns));
}

} // namespace tabulix
