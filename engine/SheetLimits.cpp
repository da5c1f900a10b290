/*
 * Two checks throw tabulix::Error, with a Spanish message and counts grouped for reading, when a
 * sheet's size would pass Excel's limits.
 */
#include "engine/SheetLimits.h"

#include "platform/Error.h"

#include "platform/SpanishText.h"

namespace tabulix {

void CheckSheetColumnCount(qint64 columns) {
    if (columns > xlsx::kLastSheetColumn)
        throw Error(QStringLiteral("El libro tendría %1 columnas y una hoja de Excel admite como "
                                   "máximo %2. Desmarque columnas o quite sumatorios.")
                        .arg(platform::GroupedNumber(columns),
                             platform::GroupedNumber(xlsx::kLastSheetColumn)));
}

void CheckSheetRowCount(qint64 dataRows) {
    // The header takes a row of its own, so 1048575 data rows fit and 1048576 do not.
    if (dataRows + 1 > kMaxSheetRows)
        throw Error(QStringLiteral("Los datos tienen más filas de las que admite una hoja de "
                                   "Excel (%1 con la cabecera). Filtre las filas o divida el "
                                   "fichero.")
                        .arg(platform::GroupedNumber(kMaxSheetRows)));
}

} // namespace tabulix
