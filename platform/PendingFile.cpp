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
#include <unistd.h>

namespace tabulix::platform {

namespace {

// A hidden name, short enough for any folder whatever the destination's name.
QString TemporaryName() {
    return QStringLiteral(".tabulix-%1.tmp")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

bool SyncToDisk(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    const int savedErrno = errno;
    ::close(descriptor);
    errno = savedErrno;
    return synced;
}

} // namespace

PendingFile::PendingFile(const QString& destination) {
    const QFileInfo info(destination);
    fDestination = info.absoluteFilePath();
    fFolder = info.absolutePath();
    if (!QFileInfo(fFolder).isDir())
        throw Error(
            QStringLiteral("No existe la carpeta «%1».").arg(QDir::toNativeSeparators(fFolder)));
    if (info.isDir())
        throw Error(QStringLiteral("«%1» es una carpeta, no un fichero.")
                        .arg(QDir::toNativeSeparators(fDestination)));
    // NewOnly refuses a name that exists, so two writers never share a file; the
    // file gets the usual permissions (umask), as the final file should.
    constexpr int kAttempts = 16;
    // open(2) itself, so that the reason is known by its number and told in Spanish.
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path = QDir(fFolder).filePath(TemporaryName());
        const int descriptor = ::open(QFile::encodeName(path).constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ::close(descriptor);
            fTemporaryPath = path;
            return;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    throw Error(QStringLiteral("No se puede crear un fichero en la carpeta «%1»: %2")
                    .arg(QDir::toNativeSeparators(fFolder), SystemErrorText(error)));
}

PendingFile::~PendingFile() {
    if (!fCommitted)
        QFile::remove(fTemporaryPath);
}

void PendingFile::commit() {
    // The data goes to the disk before the name does: after a power cut the
    // destination holds the old file or the whole new one, never an empty one.
    if (!SyncToDisk(fTemporaryPath))
        throw Error(QStringLiteral("No se puede guardar el fichero «%1»: %2")
                        .arg(QDir::toNativeSeparators(fDestination), SystemErrorText(errno)));
    // rename() replaces the destination atomically; QFile::rename would refuse an
    // existing file, and removing it first could lose it.
    if (std::rename(QFile::encodeName(fTemporaryPath).constData(),
                    QFile::encodeName(fDestination).constData()) != 0)
        throw Error(QStringLiteral("No se puede guardar el fichero «%1»: %2")
                        .arg(QDir::toNativeSeparators(fDestination), SystemErrorText(errno)));
    fCommitted = true;
}

} // namespace tabulix::platform
