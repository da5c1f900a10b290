/*
 * Tells whether some other process runs the given executable. It compares the executable's
 * canonical path with the /proc/<pid>/exe link of every numeric /proc entry except our own.
 */
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tabulix::platform {

bool IsProgramRunning(const QString& executablePath) {
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    // A path that does not exist has no canonical form, so nothing could match it.
    if (wanted.isEmpty())
        return false;
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        if (pid == ownPid || pid.isEmpty() || !pid[0].isDigit())
            continue;
        const QString executable =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (executable == wanted)
            return true;
    }
    return false;
}

} // namespace tabulix::platform
