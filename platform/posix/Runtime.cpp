/*
 * On POSIX systems no start-up preparation is needed, so PrepareRuntime does nothing.
 */
#include "platform/Runtime.h"

namespace tabulix::platform {

void PrepareRuntime() {}

} // namespace tabulix::platform
