#include "platform/FileChecks.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tabulix::platform {

QString NonRegularKindText(unsigned mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("es una carpeta");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("es un dispositivo");
    if (S_ISFIFO(mode))
        return QStringLiteral("es una tubería con nombre (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("es un socket");
    return QStringLiteral("es un objeto especial del sistema");
}

QString NonRegularPathText(const QString& path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return NonRegularKindText(status.st_mode);
}

bool IsReadOnlyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // access() also says no for an immutable file, even to root.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(native.constData(), W_OK) != 0;
}

} // namespace tabulix::platform
