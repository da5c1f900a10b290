#include "engine/CellDisplay.h"

namespace tabulix {

QString SingleLineDisplay(const QString& value) {
    if (!value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    // Each line break (CR LF, LF or CR) becomes one mark.
    QString shown;
    shown.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            shown.append(QChar(kLineBreakMark));
        } else {
            shown.append(c);
        }
    }
    return shown;
}

} // namespace tabulix
