#include "platform/PendingFile.h"

#include "platform/Error.h"
#include "platform/SpanishText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulix::platform {

namespace {

const QLatin1String kPrefix(".tabulix-");
const QLatin1String kSuffix(".tmp");

// A hidden name, short enough for any folder whatever the destination's name.
QString TemporaryName() {
    return kPrefix +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                    QLatin1Char('0')) +
           kSuffix;
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// True when path still names the file open as descriptor.
bool NamesOpenFile(const QByteArray& path, int descriptor) {
    struct stat named {};
    struct stat open {};
    return ::stat(path.constData(), &named) == 0 && ::fstat(descriptor, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// A lock that a killed process no longer holds: the kernel drops it with the
// process, so a file that can be locked is nobody's work in progress.
bool TryLock(int descriptor) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

void RemoveStaleTemporaries(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray path = Native(QDir(folder).filePath(name));
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // Checked again under the lock: the name may have been taken over meanwhile.
        if (TryLock(descriptor) && NamesOpenFile(path, descriptor))
            ::unlink(path.constData());
        ::close(descriptor);
    }
}

PendingFile::PendingFile(const QString& destination, Naming naming) {
    const QFileInfo info(destination);
    fDestination = info.absoluteFilePath();
    fFolder = info.absolutePath();
    if (!QFileInfo(fFolder).isDir())
        throw Error(
            QStringLiteral("No existe la carpeta «%1».").arg(QDir::toNativeSeparators(fFolder)));
    if (info.isDir())
        throw Error(QStringLiteral("«%1» es una carpeta, no un fichero.")
                        .arg(QDir::toNativeSeparators(fDestination)));
    RemoveStaleTemporaries(fFolder);
    if (naming == Naming::AlwaysNamed || !openUnnamed())
        openNamed();
}

bool PendingFile::openUnnamed() {
    // The name is given through /proc at commit: without it, a name from the start.
    if (::access("/proc/self/fd", X_OK) != 0)
        return false;
    // The file gets the usual permissions (umask), as the final file should.
    fDescriptor = ::open(Native(fFolder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fDescriptor < 0)
        return false;
    // Locked like a named one, so that a sweep never takes it once it has a name.
    ::flock(fDescriptor, LOCK_EX);
    return true;
}

void PendingFile::openNamed() {
    constexpr int kAttempts = 16;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path = QDir(fFolder).filePath(TemporaryName());
        const QByteArray native = Native(path);
        // O_EXCL refuses a name that exists, so two writers never share a file.
        const int descriptor =
            ::open(native.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // A sweep of another process may have removed the name before the lock.
        if (TryLock(descriptor) && NamesOpenFile(native, descriptor)) {
            fDescriptor = descriptor;
            fTemporaryPath = path;
            return;
        }
        ::close(descriptor);
    }
    throw Error(QStringLiteral("No se puede crear un fichero en la carpeta «%1»: %2")
                    .arg(QDir::toNativeSeparators(fFolder), SystemErrorText(error)));
}

PendingFile::~PendingFile() {
    if (!fCommitted && !fTemporaryPath.isEmpty())
        ::unlink(Native(fTemporaryPath).constData());
    if (fDescriptor >= 0)
        ::close(fDescriptor);
}

void PendingFile::failSaving() const {
    throw Error(QStringLiteral("No se puede guardar el fichero «%1»: %2")
                    .arg(QDir::toNativeSeparators(fDestination), SystemErrorText(errno)));
}

void PendingFile::linkUnnamed() {
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fDescriptor);
    const auto link = [&](const QByteArray& target) {
        return ::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, target.constData(),
                        AT_SYMLINK_FOLLOW) == 0;
    };
    // Straight to the destination when nothing is there yet.
    if (link(Native(fDestination)))
        return;
    if (errno != EEXIST)
        failSaving();
    // An older file is replaced in one step by renaming a second name over it.
    for (;;) {
        const QString path = QDir(fFolder).filePath(TemporaryName());
        if (link(Native(path))) {
            fTemporaryPath = path;
            return;
        }
        if (errno != EEXIST)
            failSaving();
    }
}

void PendingFile::commit() {
    // The data goes to the disk before the name does: after a power cut the
    // destination holds the old file or the whole new one, never an empty one.
    if (::fsync(fDescriptor) != 0)
        failSaving();
    if (isUnnamed()) {
        linkUnnamed();
        if (fTemporaryPath.isEmpty()) {
            fCommitted = true;
            return;
        }
    }
    // rename() replaces the destination atomically; removing it first could lose it.
    if (std::rename(Native(fTemporaryPath).constData(), Native(fDestination).constData()) != 0)
        failSaving();
    fCommitted = true;
}

} // namespace tabulix::platform
