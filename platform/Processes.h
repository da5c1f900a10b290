#pragma once

#include <QString>

namespace tabulix::platform {

// True while a process other than this one runs the executable file at executablePath.
// False for a path that names no existing file.
bool IsProgramRunning(const QString& executablePath);

} // namespace tabulix::platform
