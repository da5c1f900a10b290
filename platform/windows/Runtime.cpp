#include "platform/Runtime.h"

#include <QByteArray>
#include <QtGlobal>

namespace tabulix::platform {

void PrepareRuntime() {
    // Read by Qt at the first match; the patterns we use are small, so matching without
    // the compiler costs little.
    qputenv("QT_ENABLE_REGEXP_JIT", QByteArray("0"));
}

} // namespace tabulix::platform
