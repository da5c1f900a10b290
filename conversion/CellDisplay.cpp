/*
 * Shows a multi-line value on one line, with each line feed replaced by one fixed symbol.
 */
#include "conversion/CellDisplay.h"

namespace tabulix {

QString SingleLineDisplay(const QString& value) {
    if (!value.contains(u'\n'))
        return value;
    QString shown = value;
    shown.replace(u'\n', QChar(0x21B5));
    return shown;
}

} // namespace tabulix
